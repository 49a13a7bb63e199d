/*
 * Parses the relay's invoke message. take_line peels off the kind, the token and the quoted
 * command, read_command unquotes the command, and the remainder is the argument text.
 */
#include "framework/backends/gtk/bridge_message.h"

#include "framework/core/json.h"

namespace fw::gtk {
namespace {

// The text up to the next line feed, which is consumed; nothing when there is none.
std::optional<std::string_view> take_line(std::string_view& rest) {
  const auto end = rest.find('\n');
  if (end == std::string_view::npos)
    return std::nullopt;
  const auto line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return line;
}

// Takes a fast path with a plain substring when nothing is escaped; otherwise it runs a
// non-throwing JSON parse, and a parse that is not a string yields nothing.
std::optional<std::string> read_command(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
    return std::nullopt;
  std::string command;
  // The common name has nothing escaped, so nothing needs a parser.
  if (quoted.find('\\') == std::string_view::npos &&
      quoted.substr(1, quoted.size() - 2).find('"') == std::string_view::npos) {
    command = quoted.substr(1, quoted.size() - 2);
  } else {
    const Json parsed = Json::parse(quoted, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_string())
      return std::nullopt;
    command = parsed.get<std::string>();
  }
  if (command.size() > kMaxBridgeNameBytes)
    return std::nullopt;
  return command;
}

} // namespace

std::optional<BridgeInvoke> read_bridge_invoke(std::string_view message) {
  std::string_view rest = message;
  const auto kind = take_line(rest);
  if (!kind || *kind != "invoke")
    return std::nullopt;
  const auto token = take_line(rest);
  if (!token || token->size() > kMaxBridgeNameBytes)
    return std::nullopt;
  const auto quoted = take_line(rest);
  if (!quoted || quoted->size() > 6 * kMaxBridgeNameBytes + 2)
    return std::nullopt;
  auto command = read_command(*quoted);
  if (!command)
    return std::nullopt;
  // token and args are views into `message`, so it must outlive the result;
  // "invoke\nabc\n\"open\"\n{}" gives "abc", "open" and "{}".
  return BridgeInvoke{*token, std::move(*command), rest};
}

} // namespace fw::gtk
