#pragma once

#include "framework/http/headers.h"

#include <string>

namespace fw::http {

struct Response {
  long status = 0;
  Headers headers;           // the final answer's fields
  std::string body;          // empty for HEAD
  std::string effective_url; // after followed redirects, if any
};

} // namespace fw::http
