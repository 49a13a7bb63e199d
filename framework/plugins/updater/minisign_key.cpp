/*
 * Reads a configured minisign public key in three layers. decode_public_key undoes the outer
 * base64, and read_public_key_file splits the text into the comment line and the key line.
 * read_public_key_line then decodes the key line into its key id and Ed25519 key. Every failure is
 * an InvalidPublicKey error with its own reason.
 */
#include "framework/crypto/base64.h"
#include "framework/plugins/updater/limits.h"
#include "framework/plugins/updater/minisign.h"
#include "framework/plugins/updater/minisign_text.h"

#include <algorithm>

namespace fw::updater {
namespace {

// Key line layout: two algorithm bytes, an eight-byte key id and a 32-byte key, so 42 bytes.
constexpr std::size_t kKeyLineBytes = 2 + 8 + 32;

std::unexpected<Error> invalid_key(std::string why) {
  return std::unexpected(Error{ErrorKind::InvalidPublicKey, "invalid public key: " + std::move(why)});
}

} // namespace

std::expected<MinisignPublicKey, Error> read_public_key_line(std::string_view line) {
  const auto bytes = crypto::base64_decode(line, crypto::Base64Form::Standard);
  if (!bytes) {
    return invalid_key("the key line is not base64");
  }
  // The exact length check keeps the fixed offsets 2 and 10 used below inside the decoded bytes.
  if (bytes->size() != kKeyLineBytes) {
    return invalid_key("the key line has " + std::to_string(bytes->size()) + " bytes, not " +
                   std::to_string(kKeyLineBytes));
  }
  if (!bytes->starts_with("Ed")) {
    return invalid_key("not an Ed25519 minisign key");
  }
  MinisignPublicKey key;
  std::copy_n(bytes->begin() + 2, key.key_id.size(), key.key_id.begin());
  std::copy_n(bytes->begin() + 10, key.key.size(), key.key.begin());
  return key;
}

std::expected<MinisignPublicKey, Error> read_public_key_file(std::string_view text) {
  const auto lines = detail::split_minisign_lines(text, 2);
  if (!lines) {
    return invalid_key("a key file has exactly a comment line and a key line");
  }
  if (!(*lines)[0].starts_with(detail::kUntrustedCommentPrefix)) {
    return invalid_key("the first line is not an untrusted comment");
  }
  return read_public_key_line((*lines)[1]);
}

std::expected<MinisignPublicKey, Error> decode_public_key(std::string_view base64_file) {
  const auto text = detail::decode_minisign_file(base64_file);
  if (!text) {
    // One message covers both an overlong text and text that is not base64, since
    // decode_minisign_file reports them the same way.
    return invalid_key("the key text is not base64 of at most " +
                   std::to_string(kMaxMinisignTextBytes) + " characters");
  }
  return read_public_key_file(*text);
}

} // namespace fw::updater
