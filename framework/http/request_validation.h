#pragma once

// Internal to fw_http.

#include "framework/http/failure.h"
#include "framework/http/request.h"

#include <expected>
#include <string_view>

namespace fw::http::detail {

// RFC 9110 token: what method names and field names are made of.
[[nodiscard]] bool is_token(std::string_view text) noexcept;
// A field value we are willing to send: no CR, LF or NUL, which would split or end the header.
[[nodiscard]] bool is_safe_field_value(std::string_view text) noexcept;

// Rejects what would corrupt the request on the wire or is meaningless (a body on GET or HEAD),
// before anything is sent.
[[nodiscard]] std::expected<void, Failure> validate(const Request& request);

} // namespace fw::http::detail
