#pragma once

#include "framework/core/acl.h"
#include "framework/core/local_origin.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace fw {

// The permission check for page calls, worked out once per document: the first call from a
// document resolves every command key its window and URL are granted, later calls look the key
// up. The resolved set belongs to one (window, document, URL, authority revision): a new document,
// a URL change inside the document or a capability added since each make the next call resolve
// afresh, so a navigation never inherits a grant.
//
// Thread contract: main thread only (the backend's page calls and commits arrive there).
class DocumentGrants {
public:
  // Pages on `local` (the backend's own origin, fixed for its life) are local pages.
  explicit DocumentGrants(LocalPageOrigin local) : local_(std::move(local)) {}

  // Whether the authority admits `command` from document `document_id` at `page_url` in window
  // `label`.
  bool allows(const acl::Authority& authority, std::string_view label, std::uint64_t document_id,
              std::string_view page_url, std::string_view command);
  // Drops what was resolved for `label` (a commit, a destroyed window).
  void forget(std::string_view label);

private:
  struct Resolved {
    std::uint64_t document_id = 0;
    std::string page_url;
    acl::Authority::Grants grants;
  };
  LocalPageOrigin local_;
  std::map<std::string, Resolved, std::less<>> by_window_;
};

} // namespace fw
