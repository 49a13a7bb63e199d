#pragma once

#ifdef ZANTO_TEST_BUILD

#include "framework/core/context.h"

namespace zanto {

// Test builds only: a file "<program>.test-version" beside the running executable, holding a
// version "MAJOR.MINOR.PATCH", replaces the compiled-in version. The update tests install one
// build twice and need the second copy to be a newer release.
void apply_test_version_file(fw::Context& context);

} // namespace zanto

#endif
