#include "framework/core/acl.h"
#include "framework/core/acl_expand.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace fw::acl {
namespace {

bool context_matches(const Grant& grant, const CallerPage& page) {
  if (grant.context != page.kind)
    return false;
  if (grant.context == ContextKind::Local)
    return true;
  return std::ranges::any_of(grant.remote_urls, [&](const std::string& pattern) {
    return url_pattern_matches(pattern, page.url);
  });
}

bool grant_matches(const Grant& grant, std::string_view window_label, const CallerPage& page) {
  return context_matches(grant, page) &&
         std::ranges::any_of(grant.windows, [&](const std::string& glob) {
           return label_glob_matches(glob, window_label);
         });
}

bool any_grant_matches(const std::map<std::string, std::vector<Grant>>& table,
                       std::string_view command_key, std::string_view window_label,
                       const CallerPage& page) {
  const auto grants = table.find(std::string(command_key));
  if (grants == table.end())
    return false;
  return std::ranges::any_of(
      grants->second, [&](const Grant& grant) { return grant_matches(grant, window_label, page); });
}

} // namespace

struct Authority::State {
  State(Manifests manifests_in, ResolvedTables tables_in)
      : manifests(std::move(manifests_in)), tables(std::move(tables_in)) {}

  // Fixed at construction, so capabilities are expanded against them without the lock.
  const Manifests manifests;
  mutable std::shared_mutex mutex;
  ResolvedTables tables;
};

Authority::Authority(Manifests manifests, ResolvedTables tables)
    : state_(std::make_shared<State>(std::move(manifests), std::move(tables))) {}

Result<> Authority::add_capability(const Capability& capability) {
  ResolvedTables added;
  if (auto expanded = expand_capability(state_->manifests, capability, added); !expanded)
    return expanded;
  std::unique_lock lock(state_->mutex);
  merge_tables(state_->tables, std::move(added));
  return {};
}

Authority::Verdict Authority::check(std::string_view command_key, std::string_view window_label,
                                    const CallerPage& page) const {
  std::shared_lock lock(state_->mutex);
  // A matching deny wins over every allow.
  if (any_grant_matches(state_->tables.denied, command_key, window_label, page))
    return Verdict::Denied;
  if (any_grant_matches(state_->tables.allowed, command_key, window_label, page))
    return Verdict::Allowed;
  return Verdict::Denied;
}

ResolvedTables Authority::snapshot() const {
  std::shared_lock lock(state_->mutex);
  return state_->tables;
}

} // namespace fw::acl
