#pragma once

#include "tests/fixtures/servers/tls_fixture_server.h"
#include "tests/unit/updater/minisign_tool.h"

#include <expected>
#include <map>
#include <string>
#include <string_view>

namespace fw::updater::testing {

// A release server for the updater: http_fixture.mjs over HTTPS with a CA made for this run,
// serving what a test stores under /files/NAME (a manifest at /files/latest.json, a package at
// /files/package.zip) and counting the requests for each.
// Thread contract: as zanto::test::FixtureServer.
class ReleaseFixture {
public:
  [[nodiscard]] static std::expected<ReleaseFixture, std::string> start();

  // Where the run's CA, certificates and scratch files live; removed with the fixture.
  [[nodiscard]] const std::filesystem::path& folder() const { return tls_.folder.path(); }
  [[nodiscard]] const std::filesystem::path& ca_file() const {
    return tls_.certificates.ca_certificate;
  }
  // "https://HOST:PORT" + path; a HOST other than 127.0.0.1 needs the client's host mapping.
  [[nodiscard]] std::string url(std::string_view path,
                                std::string_view host = "127.0.0.1") const;
  // The manifest location the updater is pointed at.
  [[nodiscard]] std::string endpoint() const { return url("/files/latest.json"); }

  // Stores `body` as /files/NAME, then answered with `status`.
  [[nodiscard]] std::expected<void, std::string> store(std::string_view name, std::string body,
                                                       int status = 200) const;
  // How many requests /files/NAME has had (stores not counted).
  [[nodiscard]] std::expected<int, std::string> requests(std::string_view name) const;

  // A flat manifest for `version` whose package is /files/package.zip.
  [[nodiscard]] std::string manifest(std::string_view version,
                                     std::string_view signature_file) const;
  // Publishes `package` as release `version` with the given minisign signature file.
  [[nodiscard]] std::expected<void, std::string> publish(std::string_view version,
                                                         std::string package,
                                                         std::string_view signature_file,
                                                         int package_status = 200) const;

  // The test-build settings that point a program's updater at this server and trust `keys`:
  // FW_TEST_UPDATER_ENDPOINT, FW_TEST_UPDATER_PUBKEY and FW_TEST_UPDATER_CA_FILE.
  [[nodiscard]] std::map<std::string, std::string>
  updater_environment(const MinisignKeyPair& keys) const;

private:
  explicit ReleaseFixture(zanto::test::TlsFixtureServer tls) : tls_(std::move(tls)) {}

  zanto::test::TlsFixtureServer tls_;
};

} // namespace fw::updater::testing
