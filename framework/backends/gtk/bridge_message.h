#pragma once

// The relay's message to the native handler, one string so that the native side reads one value
// out of the engine instead of an object member by member:
//
//   "invoke\n" TOKEN "\n" COMMAND_AS_JSON_STRING "\n" ARGUMENT_JSON_TEXT
//
// The command is JSON-quoted, so it holds no raw line feed; everything after the third line feed
// is the argument text, read later by read_page_args.
//
// Thread contract: pure; safe on any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fw::gtk {

// Tokens and command names are short; anything longer is not from our relay's pages.
inline constexpr std::size_t kMaxBridgeNameBytes = 1024;

struct BridgeInvoke {
  std::string_view token;
  std::string command;
  // A view into the message.
  std::string_view args;
};

// Splits a relay message; nothing for any other shape, a token or command longer than
// kMaxBridgeNameBytes, or a command that is not a JSON string.
std::optional<BridgeInvoke> read_bridge_invoke(std::string_view message);

} // namespace fw::gtk
