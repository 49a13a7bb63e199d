// The check and the download against a local HTTPS release server with a test CA.
#include "framework/plugins/updater/fetch.h"
#include "framework/plugins/updater/limits.h"
#include "framework/plugins/updater/package_verification.h"
#include "framework/plugins/updater/release_check.h"
#include "tests/unit/updater/base64_support.h"
#include "tests/unit/updater/minisign_tool.h"
#include "tests/unit/updater/release_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef ZANTO_TEST_BUILD

namespace fw::updater {
namespace {

using zanto::test::kTestHostName;

// Windows x86_64 with the nsis installer kind; its platform keys are windows-x86_64 and
// windows-x86_64-nsis in the manifests below.
const Platform kWindows{.os = "windows", .arch = "x86_64", .installer_kind = "nsis"};

class ReleaseServer : public ::testing::Test {
protected:
  // An ASSERT in SetUp ends the test before its body runs, so release_ is set in every test that
  // does run.
  void SetUp() override {
    auto release = testing::ReleaseFixture::start();
    ASSERT_TRUE(release) << release.error();
    release_.emplace(std::move(*release));
  }

  [[nodiscard]] http::Client client(http::ClientSettings settings) const {
    // A failed test must not wait for the updater's long time-outs.
    settings.total_timeout = std::chrono::seconds(20);
    http::TransportOverrides overrides;
    overrides.extra_ca_file = release_->ca_file();
    overrides.host_mappings = {{.host = std::string(kTestHostName), .address = "127.0.0.1"}};
    auto made = http::Client::create(std::move(settings), std::move(overrides));
    if (!made) {
      throw std::runtime_error("Client::create failed: " + made.error().description);
    }
    return std::move(*made);
  }
  // Uses the updater's own manifest settings, so the tests exercise the limits the updater really
  // applies.
  [[nodiscard]] http::Client manifest_client() const {
    return client(manifest_client_settings());
  }
  // An empty cap is passed through unchanged as the base's max_body_bytes before the updater's
  // package settings are applied.
  [[nodiscard]] http::Client package_client(std::optional<std::size_t> cap = {}) const {
    http::ClientSettings base;
    base.max_body_bytes = cap;
    return client(package_client_settings(base));
  }

  [[nodiscard]] std::string url(std::string_view path) const {
    return release_->url(path, kTestHostName);
  }

  // Stores a file that the server then answers with `status`.
  void store(std::string_view name, std::string body, int status = 200) const {
    const auto stored = release_->store(name, std::move(body), status);
    ASSERT_TRUE(stored) << stored.error();
  }

  // Optional because ReleaseFixture has no default constructor and can only be made by start() in
  // SetUp.
  std::optional<testing::ReleaseFixture> release_;
};

// The request's headers as /echo.json reports them.
std::string header(const std::string& echo_body, std::string_view name) {
  // The echo lists headers as [name, value] pairs. Names are matched exactly, case included, and
  // repeated values are joined with commas; an absent header gives "".
  const auto echo = nlohmann::json::parse(echo_body);
  std::string values;
  for (const auto& pair : echo.at("headers")) {
    if (pair.at(0).get<std::string>() == name) {
      values += (values.empty() ? "" : ",") + pair.at(1).get<std::string>();
    }
  }
  return values;
}

// The outer result reports failures, and its inner optional is empty when no newer release exists.
// The cases show that any 2xx answer is read, 204 means no update, and redirects are not followed.
TEST_F(ReleaseServer, CheckAnswers) {
  struct Case {
    const char* name;
    std::string body;
    int status;
    std::optional<ErrorKind> error;
    std::optional<std::string> update; // the found version; empty for no update
  };
  const std::string flat = R"({"version":"1.2.0","url":"https://d/p","signature":"s"})";
  // The huge body is one byte over kMaxManifestBytes, so the refusal comes from the size limit,
  // not from the JSON parser.
  const std::vector<Case> cases = {
      {"flat newer", flat, 200, {}, "1.2.0"},
      {"per platform", R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"u",
          "signature":"s"}}})", 200, {}, "1.2.0"},
      {"other 2xx", flat, 203, {}, "1.2.0"},
      {"not newer", R"({"version":"1.0.0","url":"u","signature":"s"})", 200, {}, std::nullopt},
      {"no content", "", 204, {}, std::nullopt},
      {"redirect", flat, 302, ErrorKind::BadStatus, std::nullopt},
      {"not modified", "", 304, ErrorKind::BadStatus, std::nullopt},
      {"not found", flat, 404, ErrorKind::BadStatus, std::nullopt},
      {"server error", flat, 500, ErrorKind::BadStatus, std::nullopt},
      {"missing keys", R"({"version":"1.2.0","url":"u"})", 200, ErrorKind::InvalidManifest,
       std::nullopt},
      {"no entry for this platform", R"({"version":"0.1.0","platforms":{"linux-x86_64":{
          "url":"u","signature":"s"}}})", 200, ErrorKind::NoPlatformEntry, std::nullopt},
      {"invalid JSON", "{\"version\":", 200, ErrorKind::InvalidManifest, std::nullopt},
      {"huge body", std::string(kMaxManifestBytes + 1, ' '), 200, ErrorKind::TooLarge,
       std::nullopt},
  };
  const http::Client client = manifest_client();
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own file, manifest-1.json, manifest-2.json and so on, so no case reads
    // another's body or status.
    const std::string name = "manifest-" + std::to_string(++index) + ".json";
    store(name, c.body, c.status);
    const CheckSettings settings{.endpoint = url("/files/" + name),
                                 .current_version = "1.0.0",
                                 .platform = kWindows,
                                 .headers = {}};
    const auto result = check_for_release(client, settings);
    if (c.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind, *c.error) << result.error().description;
      continue;
    }
    ASSERT_TRUE(result) << result.error().description;
    // Checks that an update is reported exactly when the case expects one, before comparing the
    // version.
    ASSERT_EQ(result->has_value(), c.update.has_value());
    if (c.update) {
      EXPECT_EQ((*result)->version, *c.update);
    }
  }
}

TEST_F(ReleaseServer, CheckFillsTheEndpointsPlaceholders) {
  // The stored name is the expected expansion: {{target}} becomes windows, {{arch}} becomes
  // x86_64, {{bundle_type}} becomes nsis and {{current_version}} becomes 1.0.0.
  store("windows-x86_64-nsis-1.0.0.json", R"({"version":"2.0.0","url":"u","signature":"s"})");
  // The arch placeholder is written percent-encoded, so the check must also replace
  // %7B%7Barch%7D%7D, not only the literal braces.
  const CheckSettings settings{
      .endpoint = url("/files/{{target}}-%7B%7Barch%7D%7D-{{bundle_type}}-{{current_version}}.json"),
      .current_version = "1.0.0",
      .platform = kWindows,
      .headers = {}};
  const auto result = check_for_release(manifest_client(), settings);
  ASSERT_TRUE(result) << result.error().description;
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->version, "2.0.0");
}

TEST_F(ReleaseServer, RequestsAskForTheirKindOfAnswer) {
  // /echo.json answers with the headers it received, so the body shows what each request sent.
  const auto manifest = fetch_manifest(manifest_client(), url("/echo.json"), {});
  ASSERT_TRUE(manifest && *manifest);
  EXPECT_EQ(header(**manifest, "Accept"), "application/json");
  EXPECT_EQ(header(**manifest, "User-Agent"), "fw-updater/1.0");

  const auto package = download_package(package_client(), url("/echo.json"), {});
  ASSERT_TRUE(package);
  EXPECT_EQ(header(*package, "Accept"), "application/octet-stream");

  // A configured Accept header is sent instead of the default, once.
  const RequestHeaders configured = {{"accept", "text/plain"}, {"X-Channel", "beta"}};
  // A lowercase "accept" is configured; because header() is case-sensitive, an empty "Accept"
  // proves the default was dropped rather than sent as well.
  const auto custom = download_package(package_client(), url("/echo.json"), configured);
  ASSERT_TRUE(custom);
  EXPECT_EQ(header(*custom, "accept"), "text/plain");
  EXPECT_EQ(header(*custom, "Accept"), "");
  EXPECT_EQ(header(*custom, "X-Channel"), "beta");
}

// An empty cap leaves the limit to the updater's package settings, and size is checked only when
// no error is expected.
TEST_F(ReleaseServer, DownloadAnswers) {
  struct Case {
    const char* name;
    std::string path;
    std::optional<std::size_t> cap;
    std::optional<ErrorKind> error;
    std::size_t size = 0; // of the package, when it arrives
  };
  // chunked=1 sends no length up front, so only counting the bytes as they arrive can catch the
  // overrun.
  const std::vector<Case> cases = {
      {"whole body", "/large?bytes=5000", {}, {}, 5000},
      {"exactly at the cap", "/large?bytes=1000", 1000, {}, 1000},
      {"announced length over the cap", "/large?bytes=1001", 1000, ErrorKind::TooLarge},
      // The head announces 1024 bytes and the body never comes: only refusing on the head
      // itself ends this before the time-out.
      {"refused before the body is read", "/hang-body", 100, ErrorKind::TooLarge},
      {"unannounced body growing past the cap", "/large?bytes=1001&chunked=1", 1000,
       ErrorKind::TooLarge},
      {"connection cut mid-download", "/cut?length=100000&bytes=5000", {}, ErrorKind::Transport},
      {"not found", "/status/404", {}, ErrorKind::BadStatus},
      {"redirect", "/status/302?location=/large", {}, ErrorKind::BadStatus},
      {"server error", "/status/503", {}, ErrorKind::BadStatus},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh client per case, so each case's cap applies only to that case.
    const auto package = download_package(package_client(c.cap), url(c.path), {});
    if (c.error) {
      ASSERT_FALSE(package);
      EXPECT_EQ(package.error().kind, *c.error) << package.error().description;
    } else {
      ASSERT_TRUE(package) << package.error().description;
      EXPECT_EQ(package->size(), c.size);
    }
  }
  (void)client(http::ClientSettings{}).get(url("/release"));
}

// All three requests target /status/200, so only the clients' body caps separate refusal from
// success.
TEST_F(ReleaseServer, ClientsWithoutTheUpdatersCapAreRefused) {
  // No max_body_bytes at all.
  http::ClientSettings uncapped;
  const auto manifest = fetch_manifest(client(uncapped), url("/status/200"), {});
  ASSERT_FALSE(manifest);
  EXPECT_EQ(manifest.error().kind, ErrorKind::Misconfigured);

  http::ClientSettings too_generous;
  // One byte over the updater's package limit.
  too_generous.max_body_bytes = kMaxPackageBytes + 1;
  const auto package = download_package(client(too_generous), url("/status/200"), {});
  ASSERT_FALSE(package);
  EXPECT_EQ(package.error().kind, ErrorKind::Misconfigured);

  // A package client's cap is far too large for manifests.
  const auto mixed = fetch_manifest(package_client(), url("/status/200"), {});
  ASSERT_FALSE(mixed);
  EXPECT_EQ(mixed.error().kind, ErrorKind::Misconfigured);
}

TEST_F(ReleaseServer, FoundUpdateDownloadsAndVerifies) {
  // Keys and signature files are written into the fixture folder, which is removed with the
  // fixture.
  auto keys = testing::make_minisign_key_pair(release_->folder(), "release");
  ASSERT_TRUE(keys) << keys.error();
  // The 70000 bytes are signed in prehashed form, bound to version 1.2.0, which verify_package is
  // later given as update.version.
  const std::string package(70000, '\x7f');
  auto signature = testing::minisign_sign(*keys, release_->folder(), package,
                                          testing::SignatureForm::Prehashed, "version:1.2.0");
  ASSERT_TRUE(signature) << signature.error();
  store("package.zip", package);
  // One extra byte, signed with nothing, so only signature checking can tell it apart.
  store("tampered.zip", package + "!");
  // Both platform entries carry the same signature. The nsis-specific entry points at the real
  // package, and the entry without an installer kind points at the tampered one.
  const std::string platforms =
      R"({"version":"1.2.0","platforms":{"windows-x86_64-nsis":{"url":")" +
      url("/files/package.zip") + R"(","signature":")" + testing::encode_base64(*signature) +
      R"("},"windows-x86_64":{"url":")" + url("/files/tampered.zip") + R"(","signature":")" +
      testing::encode_base64(*signature) + R"("}}})";
  store("latest.json", platforms);

  const auto found = check_for_release(manifest_client(), {.endpoint = url("/files/latest.json"),
                                                           .current_version = "1.0.0",
                                                           .platform = kWindows,
                                                           .headers = {}});
  ASSERT_TRUE(found && *found);
  const FoundUpdate& update = **found;
  const auto downloaded = download_package(package_client(), update.package.url, {});
  ASSERT_TRUE(downloaded) << downloaded.error().description;
  // The key is given base64-encoded, the same form updater_environment puts into
  // FW_TEST_UPDATER_PUBKEY.
  const std::string configured_key = testing::encode_base64(keys->public_key_file_text);
  // Passes because kWindows has the nsis installer kind, so the check picked the
  // windows-x86_64-nsis entry and its untampered package.
  EXPECT_TRUE(verify_package(configured_key, update.package.signature, update.version, *downloaded));

  // The same build without an installer kind takes the other entry, whose package was tampered.
  const auto other = check_for_release(
      manifest_client(), {.endpoint = url("/files/latest.json"),
                          .current_version = "1.0.0",
                          .platform = {.os = "windows", .arch = "x86_64", .installer_kind = {}},
                          .headers = {}});
  ASSERT_TRUE(other && *other);
  // The download itself succeeds; only verification must refuse the extra byte.
  const auto tampered = download_package(package_client(), (*other)->package.url, {});
  ASSERT_TRUE(tampered);
  const auto refused =
      verify_package(configured_key, (*other)->package.signature, (*other)->version, *tampered);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::SignatureMismatch);
}

} // namespace
} // namespace fw::updater

#endif
