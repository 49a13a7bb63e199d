#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw::http {

// Header fields of one answer, in arrival order. Names keep their wire spelling; lookups ignore
// ASCII case because HTTP field names are case-insensitive (RFC 9110, section 5.1).
// Thread contract: a plain value; concurrent const use is safe.
class Headers {
public:
  using Field = std::pair<std::string, std::string>;

  Headers() = default;
  explicit Headers(std::vector<Field> fields) : fields_(std::move(fields)) {}

  // Value of the first field with this name.
  [[nodiscard]] std::optional<std::string_view> find(std::string_view name) const;
  // Values of every field with this name (e.g. Set-Cookie), in arrival order.
  [[nodiscard]] std::vector<std::string_view> find_all(std::string_view name) const;
  [[nodiscard]] bool contains(std::string_view name) const { return find(name).has_value(); }

  [[nodiscard]] const std::vector<Field>& fields() const noexcept { return fields_; }
  [[nodiscard]] std::size_t size() const noexcept { return fields_.size(); }
  [[nodiscard]] bool empty() const noexcept { return fields_.empty(); }

private:
  std::vector<Field> fields_;
};

// ASCII-only case folding, as HTTP field names are ASCII tokens.
[[nodiscard]] bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept;

} // namespace fw::http
