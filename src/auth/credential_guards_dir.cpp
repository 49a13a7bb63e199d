#include "src/auth/credential_guards_dir.h"

#include <mutex>

namespace zanto {

namespace {
std::once_flag g_set_once;
std::filesystem::path g_dir;
const std::filesystem::path g_empty;
std::atomic<bool> g_is_set{false};
} // namespace

void set_credential_guards_dir(std::filesystem::path dir) {
  // Set once: a later attempt keeps the first path.
  std::call_once(g_set_once, [&] {
    g_dir = std::move(dir);
    g_is_set.store(true, std::memory_order_release);
  });
}

const std::filesystem::path& credential_guards_dir() {
  return g_is_set.load(std::memory_order_acquire) ? g_dir : g_empty;
}

} // namespace zanto
