#pragma once

// Which event names exist, and which of them pages may raise.
//
// Events that the framework, its plug-ins and the program raise for themselves (newly received
// deep links, sign-in results, menu commands) are reserved: pages may listen to them but never
// emit them, whatever their capability grants, so a page cannot make the program believe that
// something happened. The framework and its plug-ins name their events "COMPONENT://WHAT"
// ("deep-link://new-url"), so every name holding "://" is reserved; the program reserves its own
// prefixes with Builder::reserve_events.
//
// Thread contract: pure functions, any thread.

#include <span>
#include <string>
#include <string_view>

namespace fw {

// Plain identifiers only (letters, digits, "-", "/", ":" and "_"), so that a name can never
// smuggle script into a page.
[[nodiscard]] bool valid_event_name(std::string_view name);

// Whether `name` is raised only by the application: it holds "://" or begins with one of
// `program_prefixes`.
[[nodiscard]] bool reserved_event_name(std::string_view name,
                                       std::span<const std::string> program_prefixes);

} // namespace fw
