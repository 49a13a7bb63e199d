#include "framework/core/page_args.h"

#include <string>

namespace fw {
namespace {

std::unexpected<Error> refuse(std::string_view command, std::string_view reason) {
  return fail("invalid args for command `" + std::string(command) + "`: " + std::string(reason));
}

enum class Scan { Ok, TooDeep, StrayByte };

// One pass over the text, counting brackets outside strings. Malformed text is left to the
// parser, except a NUL byte: the parser would take it for the end of the input and ignore what
// follows.
Scan scan(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (c == '\0')
      return Scan::StrayByte;
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxPageArgsDepth)
        return Scan::TooDeep;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return Scan::Ok;
}

} // namespace

Result<Json> read_page_args(std::string_view text, std::string_view command) {
  if (text.size() > kMaxPageArgsBytes)
    return refuse(command, "larger than " + std::to_string(kMaxPageArgsBytes / (1024 * 1024)) +
                               " MiB");
  if (text.starts_with("\xEF\xBB\xBF"))
    return refuse(command, "a byte-order mark before the JSON value");
  switch (scan(text)) {
  case Scan::TooDeep:
    return refuse(command,
                  "nested deeper than " + std::to_string(kMaxPageArgsDepth) + " levels");
  case Scan::StrayByte:
    return refuse(command, "not JSON");
  case Scan::Ok:
    break;
  }
  // Strict: exactly one value; the parser itself keeps an explicit stack, not the call stack.
  Json args = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded())
    return refuse(command, "not JSON");
  return args;
}

} // namespace fw
