#include "framework/core/acl.h"
#include "framework/core/acl_expand.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace fw::acl {
namespace {

// Answers whether a remote URL pattern matches the calling page; one per check, so that a pass
// over many keys parses each pattern and the page URL once.
class PatternMatcher {
public:
  explicit PatternMatcher(const CallerPage& page) : page_(page) {}
  bool operator()(const std::string& pattern) {
    const auto known = verdicts_.find(pattern);
    if (known != verdicts_.end())
      return known->second;
    const bool matches = url_pattern_matches(pattern, page_.url);
    verdicts_.emplace(pattern, matches);
    return matches;
  }

private:
  const CallerPage& page_;
  std::map<std::string_view, bool> verdicts_;
};

bool context_matches(const Grant& grant, const CallerPage& page, PatternMatcher& matches) {
  if (grant.context != page.kind)
    return false;
  if (grant.context == ContextKind::Local)
    return true;
  return std::ranges::any_of(grant.remote_urls, std::ref(matches));
}

bool grant_matches(const Grant& grant, std::string_view window_label, const CallerPage& page,
                   PatternMatcher& matches) {
  return context_matches(grant, page, matches) &&
         std::ranges::any_of(grant.windows, [&](const std::string& glob) {
           return label_glob_matches(glob, window_label);
         });
}

bool any_grant_matches(const std::vector<Grant>& grants, std::string_view window_label,
                       const CallerPage& page, PatternMatcher& matches) {
  return std::ranges::any_of(grants, [&](const Grant& grant) {
    return grant_matches(grant, window_label, page, matches);
  });
}

bool any_grant_matches(const std::map<std::string, std::vector<Grant>>& table,
                       std::string_view command_key, std::string_view window_label,
                       const CallerPage& page, PatternMatcher& matches) {
  const auto grants = table.find(std::string(command_key));
  return grants != table.end() && any_grant_matches(grants->second, window_label, page, matches);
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
  std::pair<std::shared_ptr<const ResolvedTables>, std::uint64_t> current_with_revision() const {
    std::shared_lock lock(mutex);
    return {tables, revision.load()};
  }

  // Fixed at construction, so capabilities are expanded against them without a lock.
  const Manifests manifests;
  // Serialises additions: each copies the current table, extends it and publishes the copy.
  std::mutex writer;
  mutable std::shared_mutex mutex;
  std::shared_ptr<const ResolvedTables> tables;
  // Written under `mutex` with the table it numbers; read alone without it.
  std::atomic<std::uint64_t> revision{0};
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
  ++state_->revision;
  return {};
}

Authority::Verdict Authority::check(std::string_view command_key, std::string_view window_label,
                                    const CallerPage& page) const {
  const auto tables = state_->current();
  PatternMatcher matches(page);
  // A matching deny wins over every allow.
  if (any_grant_matches(tables->denied, command_key, window_label, page, matches))
    return Verdict::Denied;
  if (any_grant_matches(tables->allowed, command_key, window_label, page, matches))
    return Verdict::Allowed;
  return Verdict::Denied;
}

Authority::Grants Authority::grants(std::string_view window_label, const CallerPage& page) const {
  const auto [tables, revision] = state_->current_with_revision();
  Grants grants{revision, {}};
  PatternMatcher matches(page);
  for (const auto& [key, allowing] : tables->allowed) {
    if (!any_grant_matches(allowing, window_label, page, matches))
      continue;
    if (any_grant_matches(tables->denied, key, window_label, page, matches))
      continue;
    grants.allowed.insert(grants.allowed.end(), key);
  }
  return grants;
}

std::uint64_t Authority::revision() const {
  return state_->revision.load();
}

ResolvedTables Authority::snapshot() const {
  return *state_->current();
}

} // namespace fw::acl
