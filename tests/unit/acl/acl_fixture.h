#pragma once

#include "framework/core/acl.h"

namespace fw::acl::testing {

// A small program manifest plus framework and plug-in manifests:
//   "__app-acl__": allow-/deny- permissions for notify, probe, hide, remote_only; sets
//                  "loop-a" <-> "loop-b" (a cycle) that reach allow-notify.
//   "core":        default set -> core:event:default, core:window:default.
//   "core:event":  default set [allow-listen, allow-unlisten]; also allow-emit.
//   "core:window": default set [allow-close]; also allow-set-title.
//   "window-state": default set [allow-restore-state].
Manifests fixture_manifests();

Capability local_capability(std::string identifier, std::vector<std::string> windows,
                            std::vector<std::string> permissions);

} // namespace fw::acl::testing
