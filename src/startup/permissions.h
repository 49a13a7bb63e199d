#pragma once

#include "framework/core/acl.h"

namespace zanto {

// The permission manifests: the framework's own and the program's ("__app-acl__", an allow- and
// a deny- permission per command).
fw::acl::Manifests permission_manifests();

// The two local capabilities: the embedded pages of window "main" and of window "quick-ask".
std::vector<fw::acl::Capability> local_capabilities();

} // namespace zanto
