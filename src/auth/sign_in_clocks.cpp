#include "src/auth/sign_in_clocks.h"

#ifdef ZANTO_TEST_BUILD
#include <mutex>
#endif

namespace zanto {

#ifdef ZANTO_TEST_BUILD
namespace {
std::mutex g_mutex;
SignInClocks g_clocks; // guarded by g_mutex
} // namespace

void set_sign_in_clocks(SignInClocks clocks) {
  std::lock_guard lock(g_mutex);
  g_clocks = std::move(clocks);
}

SignInClocks sign_in_clocks() {
  std::lock_guard lock(g_mutex);
  return g_clocks;
}
#else
SignInClocks sign_in_clocks() {
  return {};
}
#endif

} // namespace zanto
