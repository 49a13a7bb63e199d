/*
 * Runs the updater's HTTPS release server for tests and talks to it over its own control routes.
 * Each call to the local send helper builds a fresh HTTP client that trusts the run's CA. store
 * and requests use that helper to PUT files under /files/NAME and to read the per-file request
 * counters. manifest and publish build on store to put a package and its manifest in place.
 * updater_environment turns the server's endpoint, CA file and a key pair into the settings a
 * program's updater reads.
 */
#include "tests/unit/updater/release_fixture.h"

#include "framework/http/client.h"
#include "tests/unit/updater/base64_support.h"

#include <nlohmann/json.hpp>

namespace fw::updater::testing {
namespace {

std::expected<http::Response, std::string> send(const std::filesystem::path& ca_file,
                                                 http::Request request) {
  http::TransportOverrides overrides;
  overrides.extra_ca_file = ca_file;
  http::ClientSettings settings;
  // A broken fixture fails the test instead of holding it.
  settings.total_timeout = std::chrono::seconds(60);
  auto client = http::Client::create(settings, overrides);
  if (!client)
    return std::unexpected("no HTTP client: " + client.error().description);
  // Transport failures are prefixed with the method and URL, so a failing setup step names the
  // request that broke.
  auto answer = client->send(request);
  if (!answer)
    return std::unexpected(request.method + " " + request.url + ": " + answer.error().description);
  return std::move(*answer);
}

} // namespace

// The constructor is private, so this is the only way to get a fixture; a failed TLS server start
// passes its error text through unchanged.
std::expected<ReleaseFixture, std::string> ReleaseFixture::start() {
  auto tls = zanto::test::TlsFixtureServer::start();
  if (!tls)
    return std::unexpected(tls.error());
  return ReleaseFixture(std::move(*tls));
}

std::string ReleaseFixture::url(std::string_view path, std::string_view host) const {
  return tls_.server.https_url(host, path);
}

std::expected<void, std::string> ReleaseFixture::store(std::string_view name, std::string body,
                                                       int status) const {
  http::Request put;
  put.method = "PUT";
  // The wanted answer status rides in the query, so the server can later answer reads of NAME
  // with, for example, 404 while the store itself still answers 200.
  put.url = url("/files/" + std::string(name) + "?status=" + std::to_string(status));
  put.body = std::move(body);
  auto answer = send(ca_file(), std::move(put));
  if (!answer)
    return std::unexpected(answer.error());
  // Any status other than 200 is a failure here, even another 2xx.
  if (answer->status != 200)
    return std::unexpected("storing " + std::string(name) + " answered " +
                           std::to_string(answer->status));
  return {};
}

std::expected<int, std::string> ReleaseFixture::requests(std::string_view name) const {
  http::Request get;
  get.method = "GET";
  get.url = url("/count/" + std::string(name));
  auto answer = send(ca_file(), std::move(get));
  if (!answer)
    return std::unexpected(answer.error());
  if (answer->status != 200)
    return std::unexpected("the fixture does not count");
  // std::stoi throws if the body does not start with a number.
  return std::stoi(answer->body);
}

std::string ReleaseFixture::manifest(std::string_view version,
                                     std::string_view signature_file) const {
  // The signature file text is base64-encoded into the manifest, and the package URL uses the
  // default host.
  return nlohmann::json{{"version", version},
              {"url", url("/files/package.zip")},
              {"signature", encode_base64(signature_file)}}
      .dump();
}

std::expected<void, std::string> ReleaseFixture::publish(std::string_view version,
                                                         std::string package,
                                                         std::string_view signature_file,
                                                         int package_status) const {
  // The package is stored before the manifest, so a stored manifest never points at a missing
  // package; if the package store fails, no manifest is written.
  if (auto stored = store("package.zip", std::move(package), package_status); !stored)
    return stored;
  return store("latest.json", manifest(version, signature_file));
}

std::map<std::string, std::string>
ReleaseFixture::updater_environment(const MinisignKeyPair& keys) const {
  return {{"FW_TEST_UPDATER_ENDPOINT", endpoint()},
          {"FW_TEST_UPDATER_PUBKEY", encode_base64(keys.public_key_file_text)},
          {"FW_TEST_UPDATER_CA_FILE", ca_file().string()}};
}

} // namespace fw::updater::testing
