/*
 * Release builds return the default real clocks. Test builds read a mutex-guarded seam that holds
 * those same defaults until a test sets others.
 */
#include "src/auth/sign_in_clocks.h"

#ifdef ZANTO_TEST_BUILD
#include "src/base/test_seam.h"
#endif

namespace zanto {

#ifdef ZANTO_TEST_BUILD
namespace {
TestSeam<SignInClocks> g_clocks;
} // namespace

void set_sign_in_clocks(SignInClocks clocks) {
  g_clocks.set(std::move(clocks));
}

SignInClocks sign_in_clocks() {
  return g_clocks.get();
}
#else
SignInClocks sign_in_clocks() {
  return {};
}
#endif

} // namespace zanto
