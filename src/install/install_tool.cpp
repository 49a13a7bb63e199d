// The install step's helper, run by `cmake --install` and scripts/install-desktop.sh from the
// build tree (it is not installed itself):
//
//   zanto-install-tool install-version ROOT VERSION TREE   copy TREE in as ROOT/<VERSION>, make it
//                                                          current, drop the previous version
//   zanto-install-tool link LINK TARGET                    point LINK at TARGET atomically
//   zanto-install-tool desktop-entry FILE EXECUTABLE ICON  write the program's .desktop file
//
// Exit status 0 on success; otherwise the message on stderr and status 1 (2: wrong usage).

#include "framework/os/version_swap.h"
#include "framework/plugins/deep_link/desktop_registration.h"
#include "src/install/install_names.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view usage = "usage: zanto-install-tool install-version ROOT VERSION TREE\n"
                                   "       zanto-install-tool link LINK TARGET\n"
                                   "       zanto-install-tool desktop-entry FILE EXECUTABLE ICON\n";

fw::Result<> install_version(const std::vector<std::string>& args) {
  const fs::path root = args[0];
  const fs::path tree = args[2];
  if (!root.is_absolute())
    return fw::fail("The install root must be an absolute path: " + root.string());
  auto installed = fw::os::install_version(
      root, args[1], [&](const fs::path& folder) { return fw::os::copy_tree(tree, folder); });
  if (!installed)
    return std::unexpected(installed.error());
  return {};
}

fw::Result<> write_program_entry(const std::vector<std::string>& args) {
  fw::deep_link::SchemeHandlerEntry entry;
  entry.identifier = std::string(zanto::kDesktopEntryName);
  entry.display_name = "Zanto";
  entry.executable = args[1];
  entry.schemes = {"zanto-desktop"};
  entry.icon = args[2];
  entry.shown_in_menus = true;
  return fw::deep_link::write_desktop_entry(entry, args[0]);
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto command = words.empty() ? std::string() : words[0];
  const std::vector<std::string> args(words.empty() ? words.end() : words.begin() + 1,
                                      words.end());
  fw::Result<> result;
  if (command == "install-version" && args.size() == 3)
    result = install_version(args);
  else if (command == "link" && args.size() == 2)
    result = fw::os::replace_symlink(args[0], args[1]);
  else if (command == "desktop-entry" && args.size() == 3)
    result = write_program_entry(args);
  else {
    std::fputs(usage.data(), stderr);
    return 2;
  }
  if (!result) {
    std::fprintf(stderr, "zanto-install-tool: %s\n", result.error().message.c_str());
    return 1;
  }
  return 0;
}
