// Pure parts of the GTK backend: accelerator translation, tray pixmaps and images, the XDG
// folders and the desktop's notification settings command, the relay's invoke message.
#include "framework/backends/gtk/accelerator.h"
#include "framework/backends/gtk/bridge_message.h"
#include "framework/backends/gtk/notification_settings.h"
#include "framework/backends/gtk/sni_pixmap.h"
#include "framework/backends/gtk/xdg_directories.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace fw::gtk {
namespace {

// Modifiers come out in a fixed order (Control, Shift, Alt before Shift, Super) whatever order
// they were written in, names like "ctrl" match in any case, letters are lowercased and
// punctuation becomes GTK key names; in "CmdOrCtrl++" the last "+" is the key itself.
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

// Refused: an empty string, a trailing separator with no key, an unknown modifier, a modifier with
// no key, a function key past F24 and an unknown key name; each error message starts with the same
// prefix.
TEST(GtkAccelerator, RejectsWhatItCannotGrab) {
  for (const char* bad : {"", "CmdOrCtrl+", "Hyper+N", "CmdOrCtrl+Shift", "F25", "Ctrl+Foo"}) {
    auto gtk = to_gtk_accelerator(bad);
    ASSERT_FALSE(gtk) << bad;
    EXPECT_TRUE(gtk.error().message.starts_with("invalid accelerator `")) << gtk.error().message;
  }
}

// Sets an environment variable, or unsets it when `value` is null, for the object's lifetime, then
// restores the earlier value or its absence; only the name pointer is kept, so it must outlive the
// object, as string literals do.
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

// Each four-byte RGBA pixel is rotated so alpha comes first: 11 22 33 44 becomes 44 11 22 33.
TEST(GtkTrayPixmap, ReordersRgbaIntoNetworkOrderArgb) {
  const std::vector<std::uint8_t> rgba = {0x11, 0x22, 0x33, 0x44, 0xaa, 0xbb, 0xcc, 0xdd};
  auto argb = rgba_to_sni_argb(rgba, 2, 1);
  ASSERT_TRUE(argb) << argb.error().message;
  EXPECT_EQ(*argb, (std::vector<std::uint8_t>{0x44, 0x11, 0x22, 0x33, 0xdd, 0xaa, 0xbb, 0xcc}));
}

// The byte count must be exactly width * height * 4 and neither side may exceed 1024; a 2x2 image
// needs 16 bytes, so 15 and 17 both fail.
TEST(GtkTrayPixmap, RefusesSizesThatDoNotMatchThePixels) {
  const struct {
    std::uint32_t width, height;
    std::size_t bytes;
  } cases[] = {
      {0, 1, 0},          // empty
      {1, 0, 0},          // empty
      {2, 2, 15},         // one byte short
      {2, 2, 17},         // one byte over
      {1025, 1, 4100},    // wider than any tray shows
      {1, 1025, 4100},    // taller than any tray shows
      {65536, 65536, 0},  // width * height * 4 wraps in 32 bits
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> pixels(c.bytes, 0);
    EXPECT_FALSE(rgba_to_sni_argb(pixels, c.width, c.height)) << c.width << "x" << c.height;
  }
  // 1024x1024 is the largest size accepted and takes 4 MiB of pixels.
  EXPECT_TRUE(rgba_to_sni_argb(std::vector<std::uint8_t>(1024 * 1024 * 4), 1024, 1024));
}

// No Linux tray tints a template glyph: its untinted icons take its place, and only its.
TEST(GtkTrayImages, UntintedIconsReplaceOnlyATemplateGlyph) {
  const TrayImage small{1, 1, {1, 2, 3, 4}};
  const TrayImage large{2, 2, std::vector<std::uint8_t>(16, 9)};
  // Builds a 1x1 black glyph, so its red byte is 0, while the small untinted icon's red byte is 1;
  // `first_red` shows which of the two is shown first.
  const auto glyph = [](bool is_template, std::vector<TrayImage> untinted) {
    TraySpec spec;
    spec.icon_width = spec.icon_height = 1;
    spec.icon_rgba = {0, 0, 0, 255};
    spec.icon_is_template = is_template;
    spec.untinted_icons = std::move(untinted);
    return spec;
  };
  const struct {
    const char* what;
    TraySpec spec;
    std::vector<std::uint32_t> widths;
    std::uint8_t first_red;
  } cases[] = {
      {"template with untinted icons", glyph(true, {small, large}), {1, 2}, 1},
      {"template alone", glyph(true, {}), {1}, 0},
      {"a coloured image is shown as it is", glyph(false, {small, large}), {1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // `widths` also checks order: the untinted icons keep the order they were given in.
    const auto shown = images_shown(c.spec);
    std::vector<std::uint32_t> widths;
    for (const auto& image : shown)
      widths.push_back(image.width);
    EXPECT_EQ(widths, c.widths);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].rgba[0], c.first_red);
  }
}

// HOME is fixed so the fallback paths are predictable; roaming data comes from XDG_CONFIG_HOME and
// local data from XDG_DATA_HOME, each with the application id appended.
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
    // With the variables counted as unset, the fallbacks are $HOME/.config and $HOME/.local/share.
    EXPECT_EQ(dirs.roaming_data, std::filesystem::path("/home/tester/.config/id"));
    EXPECT_EQ(dirs.local_data, std::filesystem::path("/home/tester/.local/share/id"));
  }
}

// The desktop string is a colon-separated list matched entry by entry, in any case and only as a
// whole entry, so "ubuntu:GNOME" matches while "NOTKDE" and "GNOME-Flashback-x" do not; Unity
// opens the GNOME settings.
TEST(GtkNotificationSettings, KnowsGnomeAndKdeAndNothingElse) {
  using Command = std::optional<std::vector<std::string>>;
  const Command gnome = std::vector<std::string>{"gnome-control-center", "notifications"};
  const Command kde = std::vector<std::string>{"systemsettings", "kcm_notifications"};
  const struct {
    const char* desktop;
    Command command;
  } cases[] = {
      {"GNOME", gnome},         {"ubuntu:GNOME", gnome}, {"gnome", gnome},
      {"Unity", gnome},         {"KDE", kde},            {"kde:plasma", kde},
      {"", std::nullopt},       {"XFCE", std::nullopt},  {"GNOME-Flashback-x", std::nullopt},
      {"NOTKDE", std::nullopt}, {":", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desktop);
    EXPECT_EQ(notification_settings_command(c.desktop), c.command);
  }
}

} // namespace
} // namespace fw::gtk

namespace fw::gtk {
namespace {

TEST(GtkBridgeMessage, SplitsTheRelaysInvokeMessage) {
  using namespace std::string_literals;
  // One byte over the limit, used for both the token and the command to show the limit applies to
  // each.
  const std::string long_name(kMaxBridgeNameBytes + 1, 'a');
  const struct {
    const char* what;
    std::string message;
    bool read;
    std::string token;
    std::string command;
    std::string args;
  } cases[] = {
      {"plain", "invoke\nabc\n\"notify\"\n{\"title\":\"t\"}", true, "abc", "notify",
       "{\"title\":\"t\"}"},
      {"arguments may hold line feeds", "invoke\nabc\n\"plugin:event|listen\"\n{\n\"a\":1}", true,
       "abc", "plugin:event|listen", "{\n\"a\":1}"},
      {"escaped command", "invoke\nabc\n\"a\\\"b\\u00e9\\n\"\n{}", true, "abc", "a\"b\xc3\xa9\n",
       "{}"},
      {"empty arguments are read later", "invoke\nabc\n\"x\"\n", true, "abc", "x", ""},
      {"embedded NUL stays in the arguments", "invoke\nt\n\"x\"\n{}\0{}"s, true, "t", "x",
       "{}\0{}"s},
      {"empty token is read (and refused later)", "invoke\n\n\"x\"\n{}", true, "", "x", "{}"},
      {"another kind", "listen\nabc\n\"x\"\n{}", false, "", "", ""},
      {"no arguments line", "invoke\nabc\n\"x\"", false, "", "", ""},
      {"unquoted command", "invoke\nabc\nx\n{}", false, "", "", ""},
      {"command that is not one JSON string", "invoke\nabc\n\"a\" \"b\"\n{}", false, "", "", ""},
      {"bad escape", "invoke\nabc\n\"a\\q\"\n{}", false, "", "", ""},
      {"command too long", "invoke\nabc\n\"" + long_name + "\"\n{}", false, "", "", ""},
      {"token too long", "invoke\n" + long_name + "\n\"x\"\n{}", false, "", "", ""},
      {"empty", "", false, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = read_bridge_invoke(c.message);
    // A wrong outcome here ends the whole test, leaving the later cases unchecked.
    ASSERT_EQ(read.has_value(), c.read);
    if (!read)
      continue;
    EXPECT_EQ(read->token, c.token);
    EXPECT_EQ(read->command, c.command);
    EXPECT_EQ(read->args, c.args);
  }
}

} // namespace
} // namespace fw::gtk
