#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fw::updater::testing {

// A key pair made by Debian's minisign tool, without a password.
struct MinisignKeyPair {
  std::filesystem::path secret_key_file;
  std::string public_key_file_text;
};

enum class SignatureForm { Prehashed, Legacy };

// Runs `minisign -G -W` in `folder`; `name` tells the files of several pairs apart.
[[nodiscard]] std::expected<MinisignKeyPair, std::string>
make_minisign_key_pair(const std::filesystem::path& folder, std::string_view name);

// Writes `package` to a file in `folder`, signs it with `minisign -S` and gives the signature
// file's text. Without a trusted comment the tool writes its default one (timestamp and file).
[[nodiscard]] std::expected<std::string, std::string>
minisign_sign(const MinisignKeyPair& keys, const std::filesystem::path& folder,
              std::string_view package, SignatureForm form,
              const std::optional<std::string>& trusted_comment);

} // namespace fw::updater::testing
