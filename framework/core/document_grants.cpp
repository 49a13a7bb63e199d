#include "framework/core/document_grants.h"

namespace fw {

bool DocumentGrants::allows(const acl::Authority& authority, std::string_view label,
                            std::uint64_t document_id, std::string_view page_url,
                            std::string_view command) {
  // The cached grants are reused only when the document id, the URL and the authority revision all
  // still match; any difference resolves again.
  auto it = by_window_.find(label);
  const bool current = it != by_window_.end() && it->second.document_id == document_id &&
                       it->second.page_url == page_url &&
                       it->second.grants.revision == authority.revision();
  if (!current) {
    acl::CallerPage page;
    // URLs on the backend's own origin resolve as Local pages with no URL; every other URL
    // resolves as Remote and carries its URL into the lookup.
    if (is_local_page_url(page_url, local_)) {
      page.kind = acl::ContextKind::Local;
    } else {
      page.kind = acl::ContextKind::Remote;
      page.url = std::string(page_url);
    }
    Resolved resolved{document_id, std::string(page_url), authority.grants(label, page)};
    // Overwriting in place keeps at most one entry per window label.
    if (it == by_window_.end())
      it = by_window_.emplace(std::string(label), std::move(resolved)).first;
    else
      it->second = std::move(resolved);
  }
  // The answer is a set lookup of the command key in the resolved grants.
  return it->second.grants.allowed.contains(command);
}

void DocumentGrants::forget(std::string_view label) {
  if (auto it = by_window_.find(label); it != by_window_.end())
    by_window_.erase(it);
}

} // namespace fw
