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
      : manifests(std::move(manifests_in)),
        tables(std::make_shared<const ResolvedTables>(std::move(tables_in))) {}

  // A check holds the lock only while it copies the pointer and then reads an immutable table,
  // so a stream of checks on other threads cannot hold an addition off for long (glibc's
  // reader-preferring rwlock starved a writer for seconds when checks held it throughout).
  std::shared_ptr<const ResolvedTables> current() const {
    std::shared_lock lock(mutex);
    return tables;
  }

  // Fixed at construction, so capabilities are expanded against them without a lock.
  const Manifests manifests;
  // Serialises additions: each copies the current table, extends it and publishes the copy.
  std::mutex writer;
  mutable std::shared_mutex mutex;
  std::shared_ptr<const ResolvedTables> tables;
};

Authority::Authority(Manifests manifests, ResolvedTables tables)
    : state_(std::make_shared<State>(std::move(manifests), std::move(tables))) {}

Result<> Authority::add_capability(const Capability& capability) {
  ResolvedTables added;
  if (auto expanded = expand_capability(state_->manifests, capability, added); !expanded)
    return expanded;
  std::lock_guard writer(state_->writer);
  auto extended = std::make_shared<ResolvedTables>(*state_->current());
  merge_tables(*extended, std::move(added));
  std::unique_lock lock(state_->mutex);
  state_->tables = std::move(extended);
  return {};
}

Authority::Verdict Authority::check(std::string_view command_key, std::string_view window_label,
                                    const CallerPage& page) const {
  const auto tables = state_->current();
  // A matching deny wins over every allow.
  if (any_grant_matches(tables->denied, command_key, window_label, page))
    return Verdict::Denied;
  if (any_grant_matches(tables->allowed, command_key, window_label, page))
    return Verdict::Allowed;
  return Verdict::Denied;
}

ResolvedTables Authority::snapshot() const {
  return *state_->current();
}

} // namespace fw::acl
