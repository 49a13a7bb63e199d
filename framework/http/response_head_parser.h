#pragma once

#include "framework/http/headers.h"

#include <string_view>
#include <vector>

namespace fw::http {

// Collects header fields from the raw head lines libcurl hands over one by one. A status line
// starts a new head, so after interim answers (100 Continue) or followed redirects only the
// final answer's fields remain.
// Thread contract: one transfer's private state; not shared between threads.
class ResponseHeadParser {
public:
  // One line as received, line ending included.
  void feed(std::string_view line);
  [[nodiscard]] Headers take() { return Headers(std::move(fields_)); }

private:
  std::vector<Headers::Field> fields_;
};

} // namespace fw::http
