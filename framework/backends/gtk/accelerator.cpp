/*
 * Converts accelerator strings such as "CmdOrCtrl+Shift+N" into GTK's "<Control><Shift>n" form.
 * to_gtk_accelerator splits the text on '+' and treats every token but the last as a modifier name
 * and the last as the key. modifier_of maps each modifier name onto a bit set, and key_name maps
 * the key onto a GTK key name. The bits are then written out in one fixed order, so token order
 * and repeats in the input do not change the result.
 */
#include "framework/backends/gtk/accelerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

namespace fw::gtk {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// These are bit flags, so repeated or synonymous modifiers (Ctrl and CmdOrCtrl) merge into one
// bit.
enum Modifier : unsigned { kControl = 1, kAlt = 2, kShift = 4, kSuper = 8 };

std::optional<unsigned> modifier_of(std::string_view token) {
  static const std::array<std::pair<std::string_view, Modifier>, 11> kModifiers{{
      {"cmdorctrl", kControl},
      {"commandorcontrol", kControl},
      {"ctrl", kControl},
      {"control", kControl},
      {"alt", kAlt},
      {"option", kAlt},
      {"shift", kShift},
      {"super", kSuper},
      {"cmd", kSuper},
      {"command", kSuper},
      {"meta", kSuper},
  }};
  // Matching ignores case: "SHIFT", "Shift" and "shift" all give kShift.
  const std::string name = lower(token);
  for (auto [text, modifier] : kModifiers)
    if (text == name)
      return modifier;
  return std::nullopt;
}

std::optional<std::string> key_name(std::string_view token) {
  static const std::array<std::pair<char, std::string_view>, 16> kPunctuation{{
      {'=', "equal"},
      {'-', "minus"},
      {'+', "plus"},
      {'\\', "backslash"},
      {'/', "slash"},
      {',', "comma"},
      {'.', "period"},
      {';', "semicolon"},
      {'\'', "apostrophe"},
      {'`', "grave"},
      {'[', "bracketleft"},
      {']', "bracketright"},
      {'*', "asterisk"},
      {'!', "exclam"},
      {'@', "at"},
      {'#', "numbersign"},
  }};
  static const std::array<std::pair<std::string_view, std::string_view>, 27> kNamed{{
      {"space", "space"},
      {"enter", "Return"},
      {"return", "Return"},
      {"tab", "Tab"},
      {"escape", "Escape"},
      {"esc", "Escape"},
      {"backspace", "BackSpace"},
      {"delete", "Delete"},
      {"insert", "Insert"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "Page_Up"},
      {"pagedown", "Page_Down"},
      {"up", "Up"},
      {"down", "Down"},
      {"left", "Left"},
      {"right", "Right"},
      {"arrowup", "Up"},
      {"arrowdown", "Down"},
      {"arrowleft", "Left"},
      {"arrowright", "Right"},
      {"plus", "plus"},
      {"minus", "minus"},
      {"equal", "equal"},
      {"backslash", "backslash"},
      {"comma", "comma"},
      {"period", "period"},
  }};

  // A single character is a letter, digit or punctuation key. Letters are lowered, so "N" gives
  // "n", and an unlisted symbol is rejected.
  if (token.size() == 1) {
    const auto c = static_cast<unsigned char>(token[0]);
    if (std::isalnum(c))
      return std::string(1, static_cast<char>(std::tolower(c)));
    for (auto [symbol, name] : kPunctuation)
      if (symbol == token[0])
        return std::string(name);
    return std::nullopt;
  }
  // Longer names match case-insensitively against kNamed, which gives GTK's key names, e.g.
  // "PageUp" becomes "Page_Up".
  const std::string name = lower(token);
  for (auto [text, keysym] : kNamed)
    if (text == name)
      return std::string(keysym);
  // Function keys F1..F24.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' &&
      std::all_of(name.begin() + 1, name.end(), [](unsigned char c) { return std::isdigit(c); })) {
    // At most two digits reach stoi, so it cannot overflow; "f0" and "F25" fall through to the
    // error.
    const int number = std::stoi(name.substr(1));
    if (number >= 1 && number <= 24)
      return "F" + std::to_string(number);
  }
  return std::nullopt;
}

} // namespace

Result<std::string> to_gtk_accelerator(std::string_view accelerator) {
  const std::string quoted = "invalid accelerator `" + std::string(accelerator) + "`: ";
  std::vector<std::string_view> tokens;
  std::string_view rest = accelerator;
  while (!rest.empty()) {
    const auto plus = rest.find('+');
    if (plus == std::string_view::npos) {
      tokens.push_back(rest);
      break;
    }
    if (plus == 0) {
      // "Ctrl++": a '+' right after a separator is the key itself.
      tokens.push_back(rest.substr(0, 1));
      // For "Ctrl++", "Ctrl" was already taken and rest is "+", so the token is "+" (later "plus")
      // and rest becomes empty.
      rest.remove_prefix(1);
      if (!rest.empty() && rest.front() == '+')
        rest.remove_prefix(1);
      continue;
    }
    // Ordinary split: "Ctrl+Shift+N" yields "Ctrl", "Shift", "N". A trailing '+' as in "Ctrl+"
    // leaves only "Ctrl", which then fails as an unknown key.
    tokens.push_back(rest.substr(0, plus));
    rest.remove_prefix(plus + 1);
  }
  if (tokens.empty())
    return fail(quoted + "empty");

  unsigned modifiers = 0;
  // Every token before the last must be a modifier; a lone key skips this loop.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    auto modifier = modifier_of(tokens[i]);
    if (!modifier)
      return fail(quoted + "unknown modifier `" + std::string(tokens[i]) + "`");
    modifiers |= *modifier;
  }
  auto key = key_name(tokens.back());
  if (!key)
    return fail(quoted + "unknown key `" + std::string(tokens.back()) + "`");

  // The order is fixed as Control, Alt, Shift, Super, e.g. "Shift+Ctrl+=" gives
  // "<Control><Shift>equal".
  std::string out;
  if (modifiers & kControl)
    out += "<Control>";
  if (modifiers & kAlt)
    out += "<Alt>";
  if (modifiers & kShift)
    out += "<Shift>";
  if (modifiers & kSuper)
    out += "<Super>";
  return out + *key;
}

} // namespace fw::gtk
