// Sign-in the way a user meets it: the web app asks for it, the desktop opens the session's
// browser (a stand-in registered as the https handler), the identity fixture sends it back to
// zanto-desktop://auth/callback, xdg-open starts the installed program with that link, and the
// second launch hands it to the running program, whose web app receives the tokens. The pending
// sign-in lives in the session's gnome-keyring meanwhile.
#include "tests/e2e/program/program_session.h"
#include "tests/fixtures/servers/identity_fixture.h"
#include "tests/support/default_handler.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <stdexcept>
#include <thread>

namespace zanto::test {
namespace {

using namespace std::chrono_literals;

std::string capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
      out += buffer;
    pclose(pipe);
  }
  return out;
}

// The Secret Service's items for the pending sign-in, as gdbus prints them: "(@ao [], @ao [])" for none.
std::string stored_pending_login() {
  const std::string attributes = "{'service': '" + std::string(ZANTO_E2E_CREDENTIAL_SERVICE) +
                                 "', 'account': 'pending-login'}";
  return capture("gdbus call --session --dest org.freedesktop.secrets --object-path "
                 "/org/freedesktop/secrets --method org.freedesktop.Secret.Service.SearchItems \"" +
                 attributes + "\" 2>&1");
}

std::vector<fw::Json> json_lines(const std::filesystem::path& file) {
  std::vector<fw::Json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    lines.push_back(fw::Json::parse(line, nullptr, false));
  return lines;
}

class SignInE2e : public ::testing::Test {
protected:
  void SetUp() override {
    const auto origin = require_session_and_fixture_origin();
    host = origin.host;
    port = origin.port;
    folders.emplace();
    ::setenv("HOME", (folders->root() / "home").c_str(), 1);
    std::filesystem::create_directories(folders->root() / "home");
  }

  // The user's install step, into a prefix of this test: the program, its .desktop file and the
  // zanto-desktop: handler.
  void install_program() const {
    const auto log = folders->root() / "install.log";
    const std::string command = "'" + std::string(ZANTO_E2E_REPOSITORY) +
                                "/scripts/install-desktop.sh' --prefix '" +
                                (folders->root() / "prefix").string() + "' --build-dir '" +
                                std::string(ZANTO_E2E_BUILD_DIR) + "' >'" + log.string() +
                                "' 2>&1";
    if (std::system(command.c_str()) != 0)
      throw std::runtime_error("install-desktop.sh failed; see " + log.string());
  }

  // The stand-in browser as the session's https handler.
  static void register_stand_in_browser() {
    register_default_handler("zanto-e2e-browser.desktop",
                             std::string(ZANTO_E2E_NODE) + " " + ZANTO_E2E_STAND_IN_BROWSER + " %u",
                             {"https"});
  }

  std::string host;
  int port = 0;
  std::optional<ProgramFolders> folders;
};

TEST_F(SignInE2e, TheWebAppGetsTheTokensThroughTheBrowserAndTheDesktopRegistration) {
  install_program();
  register_stand_in_browser();
  ASSERT_EQ(capture("xdg-mime query default x-scheme-handler/zanto-desktop"),
            "zanto-desktop.desktop\n");

  auto identity = IdentityFixture::start();
  ASSERT_TRUE(identity) << identity.error();
  ASSERT_TRUE(identity->start_flow(ZANTO_E2E_ISSUER));
  for (const auto& [name, value] : identity->program_environment())
    ::setenv(name.c_str(), value.c_str(), 1);
  const auto browser_log = folders->root() / "browser.log";
  ::setenv("ZANTO_E2E_BROWSER_LOG", browser_log.c_str(), 1);
  ::setenv("ZANTO_E2E_CREDENTIAL_SERVICE", ZANTO_E2E_CREDENTIAL_SERVICE, 1);
  ASSERT_EQ(stored_pending_login(), "(@ao [], @ao [])\n");

  auto web_app = FixtureWebApp::start(host, port, {"--scenario", "sign-in"});
  ASSERT_TRUE(web_app) << web_app.error();
  auto program = start_program_process({});

  const auto begin = web_app->wait_report("begin", 60s);
  ASSERT_TRUE(begin) << "the web app never asked for a sign-in";
  EXPECT_EQ((*begin)["value"]["ok"], true) << begin->dump();

  const auto tokens = web_app->wait_report("auth-tokens", 90s);
  ASSERT_TRUE(tokens) << "no tokens reached the web app; the browser saw: "
                      << fw::Json(json_lines(browser_log)).dump();
  const auto issued = identity->issued();
  ASSERT_TRUE(issued) << issued.error();
  ASSERT_EQ(issued->size(), 1u);
  EXPECT_EQ((*tokens)["value"], (fw::Json{{"idToken", (*issued)[0]["id_token"]},
                                          {"accessToken", (*issued)[0]["access_token"]},
                                          {"refreshToken", (*issued)[0]["refresh_token"]}}));
  const auto take = web_app->wait_report("take", 30s);
  ASSERT_TRUE(take);
  EXPECT_EQ((*take)["value"]["value"]["kind"], "tokens") << take->dump();

  // What the browser saw: the authorize URL, the pending sign-in in the keyring while it was
  // open, the redirect back to the program, and xdg-open succeeding with it (xdg-open returns
  // once the second launch has handed over and ended).
  std::vector<fw::Json> browser;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while ((browser = json_lines(browser_log)).size() < 4 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  ASSERT_GE(browser.size(), 4u) << fw::Json(browser).dump();
  EXPECT_TRUE(browser[0]["opened"].get<std::string>().starts_with(
      "https://auth.zanto.test/oauth2/authorize?client_id="))
      << browser[0].dump();
  EXPECT_TRUE(std::regex_search(browser[1]["keyring"].get<std::string>(),
                                std::regex(R"(^\(\[objectpath '/org/freedesktop/secrets/)")))
      << browser[1].dump();
  EXPECT_EQ(browser[2]["status"], 302);
  EXPECT_TRUE(browser[2]["location"].get<std::string>().starts_with(
      "zanto-desktop://auth/callback?code="));
  EXPECT_EQ(browser[3]["xdg-open"], 0);

  // The completion removed the pending sign-in from the keyring.
  EXPECT_EQ(stored_pending_login(), "(@ao [], @ao [])\n");
}

} // namespace
} // namespace zanto::test
