// The window operations pages may call ("plugin:window|…"), on the calling window.
#include "framework/core/private/app_core.h"

namespace fw {

namespace {

// "#rrggbb" / "#rrggbbaa" or [r, g, b] / [r, g, b, a] with 0-255 channels.
std::optional<std::uint32_t> read_colour(const Json& value) {
  // Only JSON integers from 0 to 255 pass; a float or 300 rejects the whole colour.
  auto channel = [](const Json& c) -> std::optional<std::uint32_t> {
    if (!c.is_number_integer() || c.get<std::int64_t>() < 0 || c.get<std::int64_t>() > 255)
      return std::nullopt;
    return static_cast<std::uint32_t>(c.get<std::int64_t>());
  };
  // Alpha defaults to 255, so three channels or "#rrggbb" give an opaque colour.
  std::uint32_t parts[4] = {0, 0, 0, 255};
  if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      auto c = channel(value[i]);
      if (!c)
        return std::nullopt;
      parts[i] = *c;
    }
  } else if (value.is_string()) {
    const auto text = value.get<std::string>();
    // Lengths 7 and 9 with a leading '#' hold three or four hex pairs.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
      return std::nullopt;
    for (std::size_t i = 1; i < text.size(); i += 2) {
      if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
        return std::nullopt;
      // Pairs start at 1, 3, 5 and 7, so (i - 1) / 2 gives channels 0 to 3; "#ff8000" gives {255,
      // 128, 0, 255}.
      parts[(i - 1) / 2] = static_cast<std::uint32_t>(std::stoul(text.substr(i, 2), nullptr, 16));
    }
  } else {
    return std::nullopt;
  }
  // Packs as 0xRRGGBBAA: {255, 128, 0, 255} becomes 0xFF8000FF.
  return (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
}

} // namespace

void AppCore::register_window_commands() {
  register_command("plugin:window|start_dragging", [this](Invocation& call) {
    call.responder.respond(platform->start_dragging(call.window.label()));
  });
  // Reads the current state, then sets its opposite; a failed lookup or read rejects with that
  // error's message instead of responding.
  register_command("plugin:window|internal_toggle_maximize", [this](Invocation& call) {
    auto window = platform->window(call.window.label());
    if (!window)
      return call.responder.reject(window.error().message);
    auto maximized = (*window)->is_maximized();
    if (!maximized)
      return call.responder.reject(maximized.error().message);
    call.responder.respond((*window)->set_maximized(!*maximized));
  });
  register_command("plugin:window|set_background_color", [this](Invocation& call) {
    // Args that are not an object, or lack "color", give null JSON, which read_colour rejects.
    auto colour =
        call.args.is_object() ? read_colour(call.args.value("color", Json())) : std::nullopt;
    if (!colour)
      return call.responder.reject("invalid args `color` for command `set_background_color`: "
                                   "expected \"#rrggbb[aa]\" or [r, g, b, a?]");
    call.responder.respond(platform->set_background_color(call.window.label(), *colour));
  });
  register_command("plugin:window|set_theme", [this](Invocation& call) {
    // Missing "theme" or non-object args give null, which leaves `wanted` empty and so follows the
    // system; any value other than "light", "dark" or null is rejected.
    const Json theme = call.args.is_object() ? call.args.value("theme", Json()) : Json();
    std::optional<WindowBackend::Theme> wanted;
    if (theme == "light")
      wanted = WindowBackend::Theme::Light;
    else if (theme == "dark")
      wanted = WindowBackend::Theme::Dark;
    else if (!theme.is_null())
      return call.responder.reject("invalid args `theme` for command `set_theme`: expected "
                                   "\"light\", \"dark\" or null");
    call.responder.respond(platform->set_theme(call.window.label(), wanted));
  });
}

} // namespace fw
