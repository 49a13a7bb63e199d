/*
 * Drives the minisign command-line tool to make real key pairs and signatures for tests, passing
 * everything through files in a folder the caller gives. make_minisign_key_pair writes both key
 * files and keeps the secret key's path with the public key file's text. minisign_sign then uses
 * that path to sign a package it writes out, and returns the signature file's text. Every failure
 * comes back as a message string, either from run_program or from file access.
 */
#include "tests/unit/updater/minisign_tool.h"

#include "framework/os/run_program.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace fw::updater::testing {
namespace {

// Reads the whole file in binary, so the signature text comes back byte for byte.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return std::unexpected("cannot read " + path.string());
  }
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

} // namespace

std::expected<MinisignKeyPair, std::string>
make_minisign_key_pair(const std::filesystem::path& folder, std::string_view name) {
  MinisignKeyPair keys;
  keys.secret_key_file = folder / (std::string(name) + ".key");
  const auto public_file = folder / (std::string(name) + ".pub");
  // -W makes a key without a password, so later signing needs no input; -q keeps the tool quiet.
  if (auto made = fw::os::run_program({ZANTO_MINISIGN, "-G", "-W", "-q", "-p",
                                       public_file.string(), "-s", keys.secret_key_file.string()});
      !made) {
    return std::unexpected(made.error());
  }
  auto text = read_file(public_file);
  if (!text) {
    return std::unexpected(text.error());
  }
  keys.public_key_file_text = std::move(*text);
  return keys;
}

std::expected<std::string, std::string>
minisign_sign(const MinisignKeyPair& keys, const std::filesystem::path& folder,
              std::string_view package, SignatureForm form,
              const std::optional<std::string>& trusted_comment) {
  // Counts calls across the process, so each signing gets a package file name of its own within
  // the same folder.
  static int counter = 0;
  const auto package_file = folder / ("package-" + std::to_string(++counter) + ".zip");
  const auto signature_file = std::filesystem::path(package_file.string() + ".minisig");
  {
    std::ofstream out(package_file, std::ios::binary);
    out.write(package.data(), static_cast<std::streamsize>(package.size()));
    if (!out) {
      return std::unexpected("cannot write " + package_file.string());
    }
  }
  std::vector<std::string> argv = {ZANTO_MINISIGN, "-S", "-q", "-s", keys.secret_key_file.string(),
                                   "-m", package_file.string(), "-x", signature_file.string()};
  // -l asks the tool for the legacy signature form; without it the tool makes a prehashed one.
  if (form == SignatureForm::Legacy) {
    argv.emplace_back("-l");
  }
  if (trusted_comment) {
    argv.emplace_back("-t");
    argv.push_back(*trusted_comment);
  }
  if (auto signed_ok = fw::os::run_program(argv); !signed_ok) {
    return std::unexpected(signed_ok.error());
  }
  return read_file(signature_file);
}

} // namespace fw::updater::testing
