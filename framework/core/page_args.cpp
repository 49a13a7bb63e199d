#include "framework/core/page_args.h"

#include "framework/strict_json/strict_json.h"

#include <string>

namespace fw {
namespace {

std::unexpected<Error> refuse(std::string_view command, std::string_view reason) {
  return fail("invalid args for command `" + std::string(command) + "`: " + std::string(reason));
}

} // namespace

Result<Json> read_page_args(std::string_view text, std::string_view command) {
  if (text.size() > kMaxPageArgsBytes)
    return refuse(command,
                  "larger than " + std::to_string(kMaxPageArgsBytes / (1024 * 1024)) + " MiB");
  if (text.starts_with("\xEF\xBB\xBF"))
    return refuse(command, "a byte-order mark before the JSON value");
  // The parser would take a NUL for the end of the input and ignore what follows.
  if (text.find('\0') != std::string_view::npos)
    return refuse(command, "not JSON");
  if (strict_json::nested_deeper_than(text, kMaxPageArgsDepth))
    return refuse(command, "nested deeper than " + std::to_string(kMaxPageArgsDepth) + " levels");
  // Strict: exactly one value; the parser itself keeps an explicit stack, not the call stack.
  Json args = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded())
    return refuse(command, "not JSON");
  return args;
}

} // namespace fw
