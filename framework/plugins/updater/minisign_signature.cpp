/*
 * Parses a minisign signature file carried in a manifest. decode_signature undoes the outer
 * base64. read_signature_file then takes exactly four lines, checks the two comment prefixes, and
 * decodes the signature line and the global signature line into a MinisignSignature, which
 * verify_minisign consumes. Every failure is an InvalidSignature error.
 */
#include "framework/crypto/base64.h"
#include "framework/plugins/updater/limits.h"
#include "framework/plugins/updater/minisign.h"
#include "framework/plugins/updater/minisign_text.h"

#include <algorithm>

namespace fw::updater {
namespace {

// Signature line layout: two algorithm bytes, an eight-byte key id and a 64-byte Ed25519
// signature, so 74 bytes; the global signature line is a bare 64-byte signature.
constexpr std::size_t kSignatureLineBytes = 2 + 8 + 64;
constexpr std::size_t kGlobalSignatureBytes = 64;

std::unexpected<Error> invalid_signature(std::string why) {
  return std::unexpected(Error{ErrorKind::InvalidSignature, "invalid signature: " + std::move(why)});
}

} // namespace

std::expected<MinisignSignature, Error> read_signature_file(std::string_view text) {
  const auto lines = detail::split_minisign_lines(text, 4);
  if (!lines) {
    return invalid_signature("a signature file has exactly four non-empty lines");
  }
  const std::string_view untrusted = (*lines)[0];
  const std::string_view signature_line = (*lines)[1];
  const std::string_view trusted = (*lines)[2];
  const std::string_view global_line = (*lines)[3];
  if (!untrusted.starts_with(detail::kUntrustedCommentPrefix)) {
    return invalid_signature("the first line is not an untrusted comment");
  }
  if (!trusted.starts_with(detail::kTrustedCommentPrefix)) {
    return invalid_signature("the third line is not a trusted comment");
  }

  const auto signature_bytes = crypto::base64_decode(signature_line, crypto::Base64Form::Standard);
  // Because the length is fixed at 74, the copies at offsets 2 and 10 below stay in range.
  if (!signature_bytes || signature_bytes->size() != kSignatureLineBytes) {
    return invalid_signature("the signature line is not base64 of " + std::to_string(kSignatureLineBytes) +
                   " bytes");
  }
  MinisignSignature signature;
  // "ED" selects the prehashed form and "Ed" the legacy one; any other pair is refused rather than
  // guessed.
  if (signature_bytes->starts_with("ED")) {
    signature.algorithm = MinisignAlgorithm::Prehashed;
  } else if (signature_bytes->starts_with("Ed")) {
    signature.algorithm = MinisignAlgorithm::Legacy;
  } else {
    return invalid_signature("unknown signature algorithm");
  }
  std::copy_n(signature_bytes->begin() + 2, signature.key_id.size(), signature.key_id.begin());
  std::copy_n(signature_bytes->begin() + 10, signature.signature.size(),
              signature.signature.begin());

  // This is everything after the prefix and may be empty. The splitter has already dropped any
  // trailing "\r", so it is not part of the text the global signature must cover.
  signature.trusted_comment = trusted.substr(detail::kTrustedCommentPrefix.size());

  const auto global_bytes = crypto::base64_decode(global_line, crypto::Base64Form::Standard);
  if (!global_bytes || global_bytes->size() != kGlobalSignatureBytes) {
    return invalid_signature("the global signature line is not base64 of " +
                   std::to_string(kGlobalSignatureBytes) + " bytes");
  }
  // The size check above guarantees exactly 64 bytes, which fill the array.
  std::ranges::copy(*global_bytes, signature.global_signature.begin());
  return signature;
}

std::expected<MinisignSignature, Error> decode_signature(std::string_view base64_file) {
  const auto text = detail::decode_minisign_file(base64_file);
  if (!text) {
    return invalid_signature("the signature text is not base64 of at most " +
                   std::to_string(kMaxMinisignTextBytes) + " characters");
  }
  return read_signature_file(*text);
}

} // namespace fw::updater
