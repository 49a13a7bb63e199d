/*
 * Filters the start-up arguments once at construction and each later command line on demand,
 * handing only non-empty batches to the deliver callback.
 */
#include "framework/plugins/deep_link/link_inbox.h"

namespace fw::deep_link {

LinkInbox::LinkInbox(SchemeFilter filter, std::span<const std::string> start_arguments,
                     Deliver deliver)
    : filter_(std::move(filter)), deliver_(std::move(deliver)) {
  if (auto links = filter_.pick_links(start_arguments); !links.empty())
    start_links_ = std::move(links);
}

std::vector<std::string> LinkInbox::handle_args(std::span<const std::string> arguments) const {
  auto links = filter_.pick_links(arguments);
  // With an empty deliver, handle_args still returns the batch.
  if (!links.empty() && deliver_)
    deliver_(links);
  return links;
}

} // namespace fw::deep_link
