#pragma once

#include "framework/core/acl.h"

namespace fw::acl {

// Expands one capability over `manifests` and appends its grants to `tables`. On failure
// `tables` may hold part of the capability's grants; callers expand into a scratch table and
// merge only on success.
[[nodiscard]] Result<> expand_capability(const Manifests& manifests, const Capability& capability,
                                         ResolvedTables& tables);

// Appends every grant of `from` to `into`.
void merge_tables(ResolvedTables& into, ResolvedTables&& from);

} // namespace fw::acl
