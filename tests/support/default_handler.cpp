/*
 * Writes a minimal .desktop entry under $XDG_DATA_HOME/applications that lists every requested
 * scheme as an x-scheme-handler type. It then runs xdg-mime once per scheme to make that entry the
 * default, and throws at the first step that fails.
 */
#include "tests/support/default_handler.h"

#include "tests/support/run_and_capture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace zanto::test {

void register_default_handler(const std::string& desktop_id, const std::string& exec,
                              const std::vector<std::string>& schemes) {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // An empty value would make the path relative to the working directory, so an empty variable is
  // refused just like an unset one.
  if (!data_home || !*data_home)
    throw std::runtime_error("XDG_DATA_HOME is not set");
  const auto applications = std::filesystem::path(data_home) / "applications";
  std::filesystem::create_directories(applications);
  std::string types;
  // Each scheme adds one entry, so {"a", "b"} gives "x-scheme-handler/a;x-scheme-handler/b;".
  for (const auto& scheme : schemes)
    types += "x-scheme-handler/" + scheme + ";";
  // The stream is a temporary that closes at the end of this statement, so the file is complete on
  // disk before xdg-mime runs.
  std::ofstream(applications / desktop_id)
      << "[Desktop Entry]\nType=Application\nName=" << desktop_id << "\nExec=" << exec
      << "\nMimeType=" << types << "\nNoDisplay=true\n";
  for (const auto& scheme : schemes) {
    const auto run =
        run_and_capture({"xdg-mime", "default", desktop_id, "x-scheme-handler/" + scheme});
    // Both streams go into the message because xdg-mime may report its reason on either one.
    if (run.exit_code != 0)
      throw std::runtime_error("xdg-mime could not make " + desktop_id + " the " + scheme +
                               " handler: " + run.standard_error + run.standard_output);
  }
}

} // namespace zanto::test
