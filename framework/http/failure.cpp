/*
 * Names each FailureKind with a fixed lowercase word; a value outside the enumeration falls past
 * the switch and is named "other".
 */
#include "framework/http/failure.h"

namespace fw::http {

std::string_view to_string(FailureKind kind) noexcept {
  switch (kind) {
  case FailureKind::Resolve:
    return "resolve";
  case FailureKind::Connect:
    return "connect";
  case FailureKind::Tls:
    return "tls";
  case FailureKind::Timeout:
    return "timeout";
  case FailureKind::TooLarge:
    return "too-large";
  case FailureKind::Other:
    return "other";
  }
  return "other";
}

} // namespace fw::http
