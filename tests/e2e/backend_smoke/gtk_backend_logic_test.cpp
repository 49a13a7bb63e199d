// Pure parts of the GTK backend: accelerator translation and the XDG folders.
#include "framework/backends/gtk/accelerator.h"
#include "framework/backends/gtk/xdg_directories.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace fw::gtk {
namespace {

TEST(GtkAccelerator, TranslatesFrameworkSyntax) {
  const struct {
    const char* framework;
    const char* gtk;
  } cases[] = {
      {"CmdOrCtrl+N", "<Control>n"},
      {"CmdOrCtrl+Shift+N", "<Control><Shift>n"},
      {"Shift+CmdOrCtrl+N", "<Control><Shift>n"},
      {"CmdOrCtrl+\\", "<Control>backslash"},
      {"CmdOrCtrl+=", "<Control>equal"},
      {"CmdOrCtrl+-", "<Control>minus"},
      {"CmdOrCtrl++", "<Control>plus"},
      {"Alt+Shift+Space", "<Alt><Shift>space"},
      {"ctrl+alt+F12", "<Control><Alt>F12"},
      {"Super+Enter", "<Super>Return"},
      {"F5", "F5"},
      {"CommandOrControl+1", "<Control>1"},
  };
  for (const auto& c : cases) {
    auto gtk = to_gtk_accelerator(c.framework);
    ASSERT_TRUE(gtk) << c.framework << ": " << gtk.error().message;
    EXPECT_EQ(*gtk, c.gtk) << c.framework;
  }
}

TEST(GtkAccelerator, RejectsWhatItCannotGrab) {
  for (const char* bad : {"", "CmdOrCtrl+", "Hyper+N", "CmdOrCtrl+Shift", "F25", "Ctrl+Foo"}) {
    auto gtk = to_gtk_accelerator(bad);
    ASSERT_FALSE(gtk) << bad;
    EXPECT_TRUE(gtk.error().message.starts_with("invalid accelerator `")) << gtk.error().message;
  }
}

class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(GtkXdgDirectories, FollowTheBaseDirectoryRules) {
  ScopedEnv home("HOME", "/home/tester");
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    ScopedEnv data("XDG_DATA_HOME", "/data");
    auto dirs = xdg_directories("com.example.app");
    EXPECT_EQ(dirs.roaming_data, std::filesystem::path("/cfg/com.example.app"));
    EXPECT_EQ(dirs.local_data, std::filesystem::path("/data/com.example.app"));
    EXPECT_TRUE(dirs.downloads.has_value());
  }
  {
    // Relative or empty values count as unset.
    ScopedEnv config("XDG_CONFIG_HOME", "relative/cfg");
    ScopedEnv data("XDG_DATA_HOME", "");
    auto dirs = xdg_directories("id");
    EXPECT_EQ(dirs.roaming_data, std::filesystem::path("/home/tester/.config/id"));
    EXPECT_EQ(dirs.local_data, std::filesystem::path("/home/tester/.local/share/id"));
  }
}

} // namespace
} // namespace fw::gtk
