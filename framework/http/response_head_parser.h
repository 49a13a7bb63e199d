#pragma once

#include "framework/http/headers.h"

#include <optional>
#include <string_view>
#include <vector>

namespace fw::http {

// Collects header fields from the raw head lines libcurl hands over one by one. A status line
// starts a new head, so after interim answers (100 Continue) or followed redirects only the
// final answer's fields remain.
// Thread contract: one transfer's private state; not shared between threads.
class ResponseHeadParser {
public:
  // One line as received, line ending included. Answers the head's status when this line is the
  // empty one that ends a head (0 when its status line did not read).
  std::optional<long> feed(std::string_view line);
  // The current head's fields so far.
  [[nodiscard]] Headers peek() const { return Headers(fields_); }
  [[nodiscard]] Headers take() { return Headers(std::move(fields_)); }

private:
  std::vector<Headers::Field> fields_;
  long status_ = 0;
  bool in_head_ = false;
};

} // namespace fw::http
