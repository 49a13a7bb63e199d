/*
 * Splits a JSON object text into its top-level members without converting their values. After a
 * whole-text UTF-8 check, a Scanner walks the text once with a single position. object_members
 * reads keys through string, which decodes escapes, and hands each value to value, which only
 * checks the grammar and stops right after it so the raw slice can be cut out. Nested containers
 * are tracked on an explicit stack of expected closing characters, so depth costs heap rather than
 * call stack.
 */
#include "src/settings/json_object_members.h"

#include "framework/url/utf8.h"

#include <vector>

namespace zanto {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

bool is_high_surrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

class Scanner {
public:
  explicit Scanner(std::string_view text) : text_(text) {}

  std::optional<std::vector<JsonMember>> object_members() {
    std::vector<JsonMember> members;
    skip_space();
    if (!consume('{'))
      return std::nullopt;
    skip_space();
    if (!consume('}')) {
      do {
        skip_space();
        std::string key;
        if (!string(&key))
          return std::nullopt;
        skip_space();
        if (!consume(':'))
          return std::nullopt;
        skip_space();
        // The slice starts after the white space skipped above and ends where value stops, before
        // any trailing white space.
        const std::size_t start = position_;
        if (!value())
          return std::nullopt;
        members.push_back({std::move(key), text_.substr(start, position_ - start)});
        skip_space();
      } while (consume(','));
      if (!consume('}'))
        return std::nullopt;
    }
    skip_space();
    // Anything after the closing brace, even a second object, makes the whole text fail.
    if (position_ != text_.size())
      return std::nullopt;
    return members;
  }

private:
  bool at_end() const { return position_ >= text_.size(); }
  // At the end this returns '\0', which matches no case in scalar or number, so callers need no
  // separate end check.
  char peek() const { return at_end() ? '\0' : text_[position_]; }

  bool consume(char c) {
    if (at_end() || text_[position_] != c)
      return false;
    ++position_;
    return true;
  }

  void skip_space() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
      ++position_;
  }

  // One value of any depth; the open containers are kept on a stack instead of the call stack.
  bool value() {
    // Each entry is the character that closes an open container: } or ].
    std::vector<char> open;
    while (true) {
      skip_space();
      bool opened = false;
      if (consume('{')) {
        skip_space();
        if (!consume('}')) {
          // The first key is read here; each later key is read after its comma in the closing
          // loop.
          if (!member_key())
            return false;
          open.push_back('}');
          opened = true;
        }
      } else if (consume('[')) {
        skip_space();
        if (!consume(']')) {
          open.push_back(']');
          opened = true;
        }
      } else if (!scalar()) {
        return false;
      }
      // A non-empty container was just opened, so its first element or member value is read next.
      if (opened)
        continue;

      // A value is complete: close what it completes, or move to the next element.
      while (true) {
        if (open.empty())
          return true;
        skip_space();
        // Example: for [[1]], the stack after 1 is ]]; two pops empty it and value returns true.
        if (consume(open.back())) {
          open.pop_back();
          continue;
        }
        if (!consume(','))
          return false;
        // After a comma inside an object, the next key and its colon must come before the value.
        if (open.back() == '}' && !member_key())
          return false;
        break;
      }
    }
  }

  bool member_key() {
    skip_space();
    if (!string(nullptr))
      return false;
    skip_space();
    return consume(':');
  }

  bool scalar() {
    switch (peek()) {
    case '"':
      return string(nullptr);
    case 't':
      return literal("true");
    case 'f':
      return literal("false");
    case 'n':
      return literal("null");
    default:
      return number();
    }
  }

  bool literal(std::string_view word) {
    // Only the word itself is matched, so "trueX" passes here and fails at the caller's next comma
    // or closing check.
    if (!text_.substr(position_).starts_with(word))
      return false;
    position_ += word.size();
    return true;
  }

  bool digits() {
    if (!is_digit(peek()))
      return false;
    while (is_digit(peek()))
      ++position_;
    return true;
  }

  bool number() {
    // The minus is optional. A leading 0 takes no more integer digits, so in "01" the 1 is left
    // for the caller, where it fails.
    consume('-');
    if (!consume('0') && !digits())
      return false;
    if (consume('.') && !digits())
      return false;
    // Example: 1e+5 and 2E-3 pass, but 1e alone fails because digits needs at least one digit.
    if (consume('e') || consume('E')) {
      if (!consume('+'))
        consume('-');
      if (!digits())
        return false;
    }
    return true;
  }

  // Four hex digits after "\u".
  std::optional<char32_t> code_unit() {
    if (text_.size() - position_ < 4)
      return std::nullopt;
    char32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_value(text_[position_++]);
      if (digit < 0)
        return std::nullopt;
      unit = unit * 16 + static_cast<char32_t>(digit);
    }
    return unit;
  }

  // A string at the current position; its content goes to `decoded` when given. The text is
  // already known to be valid UTF-8, so bytes from 0x80 up are copied as they are.
  bool string(std::string* decoded) {
    if (!consume('"'))
      return false;
    while (true) {
      if (at_end())
        return false;
      const char c = text_[position_++];
      if (c == '"')
        return true;
      if (static_cast<unsigned char>(c) < 0x20)
        return false;
      if (c != '\\') {
        if (decoded)
          decoded->push_back(c);
        continue;
      }
      if (at_end())
        return false;
      const char escape = text_[position_++];
      char plain = '\0';
      switch (escape) {
      case '"':
      case '\\':
      case '/':
        plain = escape;
        break;
      case 'b':
        plain = '\b';
        break;
      case 'f':
        plain = '\f';
        break;
      case 'n':
        plain = '\n';
        break;
      case 'r':
        plain = '\r';
        break;
      case 't':
        plain = '\t';
        break;
      case 'u': {
        auto unit = code_unit();
        if (!unit)
          return false;
        if (decoded)
          decoded_unit(*unit, *decoded);
        continue;
      }
      default:
        return false;
      }
      if (decoded)
        decoded->push_back(plain);
    }
  }

  // Joins a surrogate pair written as two escapes; a lone surrogate becomes U+FFFD.
  void decoded_unit(char32_t unit, std::string& decoded) {
    if (is_high_surrogate(unit) && text_.substr(position_).starts_with("\\u")) {
      const std::size_t resume = position_;
      position_ += 2;
      const auto low = code_unit();
      if (low && is_low_surrogate(*low)) {
        fw::url::utf8::append(decoded, 0x10000 + ((unit - 0xD800) << 10) + (*low - 0xDC00));
        return;
      }
      // The escape that follows is not a low surrogate, so it is rescanned as its own escape and
      // the high one becomes U+FFFD.
      position_ = resume;
    }
    const bool lone = is_high_surrogate(unit) || is_low_surrogate(unit);
    fw::url::utf8::append(decoded, lone ? char32_t{0xFFFD} : unit);
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

} // namespace

std::optional<std::vector<JsonMember>> json_object_members(std::string_view text) {
  // JSON text is UTF-8; checking it whole leaves the scanner only the grammar.
  if (!fw::url::utf8::is_valid(text))
    return std::nullopt;
  return Scanner(text).object_members();
}

} // namespace zanto
