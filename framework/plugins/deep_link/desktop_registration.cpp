/*
 * Builds a Desktop Entry file that declares the program as handler of x-scheme-handler/<scheme>,
 * writes it atomically, and runs xdg-mime once per scheme to make it the default.
 * register_scheme_handler validates the entry through desktop_entry_text before it creates the
 * folder, and write_desktop_entry builds the same text again for the file. The command runner is a
 * parameter, so callers can replace the child process.
 */
#include "framework/plugins/deep_link/desktop_registration.h"

#include "framework/os/atomic_file.h"
#include "framework/os/run_program.h"
#include "framework/os/user_folders.h"

#include <string_view>

namespace fw::deep_link {
namespace {

// Control characters, newline included, would break the one-line key=value format or start extra
// keys.
bool has_control_character(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F)
      return true;
  return false;
}

// One Exec argument, quoted when it holds a reserved character (freedesktop.org Desktop Entry
// format).
std::string quote_exec_argument(std::string_view argument) {
  constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string quoted;
  // An empty argument still gets quotes so it remains one argument. For example, /opt/my app/bin
  // holds a space and becomes "/opt/my app/bin".
  const bool needs_quotes =
      argument.empty() || argument.find_first_of(reserved) != std::string_view::npos;
  if (needs_quotes)
    quoted += '"';
  for (char c : argument) {
    // Inside quotes only these four characters take a backslash. For example, a$b is quoted and
    // becomes "a\$b".
    if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\'))
      quoted += '\\';
    // Percent signs are doubled whether or not the argument is quoted, since field codes are
    // expanded anywhere in Exec.
    if (c == '%')
      quoted += '%'; // a literal percent sign is written "%%"
    quoted += c;
  }
  if (needs_quotes)
    quoted += '"';
  return quoted;
}

// A value of type string escapes its backslashes once more, on top of the Exec quoting.
std::string escape_string_value(std::string_view value) {
  std::string escaped;
  for (char c : value) {
    // For example, the Exec-quoted "a\$b" is written as "a\\$b", and the reader's string
    // unescaping gives back "a\$b" before it parses Exec.
    if (c == '\\')
      escaped += '\\';
    escaped += c;
  }
  return escaped;
}

} // namespace

Result<std::string> desktop_entry_text(const SchemeHandlerEntry& entry) {
  if (entry.schemes.empty())
    return fail("No URL scheme to register");
  if (entry.display_name.empty() || has_control_character(entry.display_name))
    return fail("The display name must be one line of text");
  if (!entry.executable.is_absolute() || has_control_character(entry.executable.native()))
    return fail("The executable must be an absolute path: " + entry.executable.string());
  if (has_control_character(entry.icon))
    return fail("The icon must be one line of text");

  std::string text = "[Desktop Entry]\n"
                     "Type=Application\n";
  text += "Name=" + escape_string_value(entry.display_name) + "\n";
  // Quoting comes first and string escaping second, because a reader undoes them in the reverse
  // order. %u stays outside the quotes so the launcher replaces it with the URL.
  text += "Exec=" + escape_string_value(quote_exec_argument(entry.executable.native())) + " %u\n";
  if (!entry.icon.empty())
    text += "Icon=" + escape_string_value(entry.icon) + "\n";
  text += "Terminal=false\n";
  if (!entry.shown_in_menus)
    text += "NoDisplay=true\n";
  text += "MimeType=";
  // Every type, the last included, ends with ';', the list separator of this key.
  for (const auto& scheme : entry.schemes)
    text += "x-scheme-handler/" + scheme + ";";
  text += "\n";
  return text;
}

Result<std::filesystem::path> applications_folder() {
  if (auto data = os::user_folders(os::home_folder()).data)
    return *data / "applications";
  return fail("Neither XDG_DATA_HOME nor HOME names a folder");
}

Result<> write_desktop_entry(const SchemeHandlerEntry& entry, const std::filesystem::path& file) {
  auto text = desktop_entry_text(entry);
  if (!text)
    return std::unexpected(text.error());
  if (auto written = os::write_file_atomically(file, *text); !written)
    return fail("Cannot write " + file.string() + ": " + written.error().message);
  return {};
}

Result<> run_command(const std::vector<std::string>& argv) {
  if (auto ran = os::run_program(argv); !ran)
    return fail(ran.error());
  return {};
}

Result<std::filesystem::path> register_scheme_handler(const SchemeHandlerEntry& entry,
                                                      const std::filesystem::path& applications,
                                                      const CommandRunner& run) {
  auto text = desktop_entry_text(entry);
  if (!text)
    return std::unexpected(text.error());
  // This check comes after the text checks. A '/' would place the file outside `applications` or
  // in a subfolder of it.
  if (entry.identifier.empty() || entry.identifier.find('/') != std::string::npos)
    return fail("Unusable identifier for a desktop file: \"" + entry.identifier + "\"");

  std::error_code error;
  std::filesystem::create_directories(applications, error);
  if (error)
    return fail("Cannot create " + applications.string() + ": " + error.message());

  const std::string file_name = entry.identifier + "-url-handler.desktop";
  const auto target = applications / file_name;
  if (auto written = write_desktop_entry(entry, target); !written)
    return std::unexpected(written.error());

  // Stops at the first scheme that fails; the file and any defaults already set stay in place.
  for (const auto& scheme : entry.schemes)
    if (auto made_default = run({"xdg-mime", "default", file_name, "x-scheme-handler/" + scheme});
        !made_default)
      return std::unexpected(made_default.error());
  return target;
}

} // namespace fw::deep_link
