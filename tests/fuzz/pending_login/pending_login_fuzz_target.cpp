// Fuzz target for the stored pending login's JSON reader. Any bytes give a record or an error
// (never a crash, sanitizer report or exception), and an accepted record written back reads as
// the same record.

#include "src/auth/service/pending_login.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void report(const char* what, std::string_view input) {
  std::fprintf(stderr, "pending-login fuzz: %s\n  input (%zu bytes): %.*s\n", what, input.size(),
               static_cast<int>(input.size() > 512 ? 512 : input.size()), input.data());
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto login = zanto::auth::read_pending_login_json(input);
  if (!login) {
    if (login.error().empty())
      report("a refusal without a description", input);
    return 0;
  }
  const auto written = zanto::auth::write_pending_login_json(*login);
  if (!written)
    report("an accepted record cannot be written back", input);
  const auto again = zanto::auth::read_pending_login_json(*written);
  if (!again || *again != *login)
    report("a written record does not read back as itself", input);
  return 0;
}
