#pragma once

// Remembers the links the process started with and turns each later command line into one
// delivery of its links.
// Thread contract: immutable after construction; `handle_args` may be called from any thread
// and calls `deliver` on the calling thread.

#include "framework/plugins/deep_link/scheme_filter.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fw::deep_link {

class LinkInbox {
public:
  using Deliver = std::function<void(const std::vector<std::string>& links)>;

  LinkInbox(SchemeFilter filter, std::span<const std::string> start_arguments, Deliver deliver);

  // The links among the start-up arguments; nullopt when there were none.
  [[nodiscard]] const std::optional<std::vector<std::string>>& start_links() const {
    return start_links_;
  }

  // Delivers the links among `arguments` once, as one batch; a command line without links
  // delivers nothing. Returns the batch.
  std::vector<std::string> handle_args(std::span<const std::string> arguments) const;

private:
  SchemeFilter filter_;
  std::optional<std::vector<std::string>> start_links_;
  Deliver deliver_;
};

} // namespace fw::deep_link
