#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fw::updater::fuzz {

// Aborts with the broken property and the input, so libFuzzer keeps the input as a crash.
[[noreturn]] inline void report(const char* what, std::string_view input) {
  std::fprintf(stderr, "updater fuzz: %s\n  input (%zu bytes): %.*s\n", what, input.size(),
               static_cast<int>(input.size() > 512 ? 512 : input.size()), input.data());
  std::abort();
}

} // namespace fw::updater::fuzz
