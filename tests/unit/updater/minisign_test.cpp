// The minisign readers and verification against published example signatures; signatures made
// by the minisign tool itself are in minisign_tool_test.cpp.
#include "framework/crypto/base64.h"
#include "framework/plugins/updater/limits.h"
#include "framework/plugins/updater/minisign.h"
#include "framework/plugins/updater/signed_version.h"
#include "tests/unit/updater/base64_support.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace fw::updater {
namespace {

using testing::encode_base64;

// Public key line of the published examples, in the base64 form read_public_key_line takes; the
// flip test re-encodes its decoded bytes to build altered keys.
constexpr std::string_view kPublishedKey = "RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3";
// The message both published signatures were made over; any flipped bit in it must fail
// verification.
constexpr std::string_view kMessage = "test";

// One published signature, split into the parts signature_file joins back together, with the
// algorithm its signature line must read as.
struct Published {
  const char* name;
  std::string signature_line;
  std::string trusted_comment;
  std::string global_signature;
  MinisignAlgorithm algorithm;
};

// Built once on first call; index 1 is the prehashed example, which later tests pick by position.
const std::vector<Published>& published() {
  static const std::vector<Published> examples = {
      {"legacy",
       "RWQf6LRCGA9i59SLOFxz6NxvASXDJeRtuZykwQepbDEGt87ig1BNpWaVWuNrm73YiIiJbq71Wi+dP9eKL8OC351vwIa"
       "sSSbXxwA=",
       "timestamp:1555779966\tfile:test",
       "QtKMXWyYcwdpZAlPF7tE2ENJkRd1ujvKjlj1m9RtHTBnZPa5WKU5uWRs5GoP5M/VqE81QFuMKI5k/SfNQUaOAA==",
       MinisignAlgorithm::Legacy},
      {"prehashed",
       "RUQf6LRCGA9i559r3g7V1qNyJDApGip8MfqcadIgT9CuhV3EMhHoN1mGTkUidF/z7SrlQgXdy8ofjb7bNJJylDOocr"
       "Co8KLzZwo=",
       "timestamp:1633700835\tfile:test\tprehashed",
       "wLMDjy9FLAuxZ3q4NlEvkgtyhrr0gtTu6KC4KBJdITbbOeAi1zBIYo0v4iTgt8jJpIidRJnp94ABQkJAgAooBQ==",
       MinisignAlgorithm::Prehashed},
  };
  return examples;
}

// Joins the parts into the four lines of a minisign signature file, each ending in a newline; the
// untrusted comment line is the same fixed text for every example.
std::string signature_file(std::string_view signature_line, std::string_view trusted_comment,
                           std::string_view global_signature) {
  return "untrusted comment: signature from minisign secret key\n" + std::string(signature_line) +
         "\ntrusted comment: " + std::string(trusted_comment) + "\n" +
         std::string(global_signature) + "\n";
}

// Verifies the example with the given parts; false on any failure along the way.
bool verifies(std::string_view key_line, std::string_view signature_line,
              std::string_view trusted_comment, std::string_view global_signature,
              std::string_view message) {
  // Each part is read on its own, so a change that spoils the key or the file text counts as a
  // failure just like a signature that does not match.
  const auto key = read_public_key_line(key_line);
  const auto signature =
      read_signature_file(signature_file(signature_line, trusted_comment, global_signature));
  // Short-circuits: verify_minisign only runs, and the values are only dereferenced, when both
  // reads succeeded.
  return key && signature && verify_minisign(*key, *signature, message);
}

// Throws when the text is not valid standard base64, so it is only given known-good example texts.
std::string decoded(std::string_view text) {
  return crypto::base64_decode(text, crypto::Base64Form::Standard).value();
}

TEST(PublishedExamples, Verify) {
  for (const auto& example : published()) {
    // Names the example in failure messages, since both examples run through the same assertions.
    SCOPED_TRACE(example.name);
    const auto signature = read_signature_file(signature_file(
        example.signature_line, example.trusted_comment, example.global_signature));
    ASSERT_TRUE(signature) << signature.error().description;
    // The reader must recognise the algorithm from the signature line and keep the trusted comment
    // without its "trusted comment: " prefix.
    EXPECT_EQ(signature->algorithm, example.algorithm);
    EXPECT_EQ(signature->trusted_comment, example.trusted_comment);
    const auto key = read_public_key_line(kPublishedKey);
    ASSERT_TRUE(key) << key.error().description;
    const auto verified = verify_minisign(*key, *signature, kMessage);
    EXPECT_TRUE(verified) << verified.error().description;
  }
}

// One flipped bit anywhere in what is signed or what signs must fail.
TEST(PublishedExamples, EveryFlippedByteFails) {
  for (const auto& example : published()) {
    SCOPED_TRACE(example.name);
    // Takes the bytes by value and tries two flips per byte, the lowest and the highest bit, so
    // the 4-byte message gives 8 checks; each altered copy must be refused.
    const auto flip_each = [](std::string bytes, const auto& check) {
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        for (const unsigned char bit : {0x01, 0x80}) {
          std::string changed = bytes;
          changed[i] = static_cast<char>(changed[i] ^ bit);
          EXPECT_FALSE(check(changed)) << "byte " << i << " bit " << int(bit);
        }
      }
    };
    flip_each(std::string(kMessage), [&](const std::string& message) {
      return verifies(kPublishedKey, example.signature_line, example.trusted_comment,
                      example.global_signature, message);
    });
    // Key, signature line and global signature are flipped in their decoded bytes and encoded
    // again, so each change alters the data itself rather than a base64 character that might not
    // decode.
    flip_each(decoded(kPublishedKey), [&](const std::string& key) {
      return verifies(encode_base64(key), example.signature_line, example.trusted_comment,
                      example.global_signature, kMessage);
    });
    flip_each(decoded(example.signature_line), [&](const std::string& line) {
      return verifies(kPublishedKey, encode_base64(line), example.trusted_comment,
                      example.global_signature, kMessage);
    });
    // The trusted comment is flipped as plain text because the global signature covers it;
    // flipping 0x01 turns its tab into a backspace, flipping 0x80 makes non-ASCII bytes.
    flip_each(example.trusted_comment, [&](const std::string& comment) {
      return verifies(kPublishedKey, example.signature_line, comment, example.global_signature,
                      kMessage);
    });
    flip_each(decoded(example.global_signature), [&](const std::string& global) {
      return verifies(kPublishedKey, example.signature_line, example.trusted_comment,
                      encode_base64(global), kMessage);
    });
  }
}

TEST(PublishedExamples, ReadAsConfiguredAndCarriedTexts) {
  const Published& example = published()[1];
  const std::string key_file =
      "untrusted comment: minisign public key E7620F1842B4E81F\n" + std::string(kPublishedKey) +
      "\n";
  // Both texts go in the form the updater is given: base64 of the whole key file, untrusted
  // comment line included, and base64 of the whole signature file.
  const auto key = decode_public_key(encode_base64(key_file));
  ASSERT_TRUE(key) << key.error().description;
  const auto signature = decode_signature(encode_base64(signature_file(
      example.signature_line, example.trusted_comment, example.global_signature)));
  ASSERT_TRUE(signature) << signature.error().description;
  EXPECT_TRUE(verify_minisign(*key, *signature, kMessage));
}

TEST(MinisignText, RefusesWhatIsNotExactlyMinisign) {
  const Published& example = published()[1];
  const std::string& line = example.signature_line;
  const std::string& comment = example.trusted_comment;
  const std::string& global = example.global_signature;
  // The prehashed example's file, which must still read after all the broken variants; each case
  // breaks one rule of the layout.
  const std::string good = signature_file(line, comment, global);
  struct Case {
    const char* name;
    std::string text;
  };
  // Exactly four lines in order, case-sensitive prefixes, and a signature line of padded base64
  // whose decoded length is exact and whose first two bytes name a known algorithm; one decoded
  // byte short or over is refused.
  const std::vector<Case> signature_cases = {
      {"empty", ""},
      {"three lines", "untrusted comment: x\n" + line + "\ntrusted comment: " + comment + "\n"},
      {"five lines", good + "extra\n"},
      {"blank line between", "untrusted comment: x\n\n" + line + "\ntrusted comment: " + comment +
                                 "\n" + global + "\n"},
      {"no untrusted comment prefix",
       "comment: x\n" + line + "\ntrusted comment: " + comment + "\n" + global + "\n"},
      {"no trusted comment prefix",
       "untrusted comment: x\n" + line + "\nTrusted comment: " + comment + "\n" + global + "\n"},
      {"signature line not base64", signature_file(line.substr(0, 99) + "!", comment, global)},
      {"signature line with a space", signature_file(" " + line, comment, global)},
      {"signature line without padding", signature_file(line.substr(0, 99), comment, global)},
      {"signature line too short", signature_file(encode_base64(decoded(line).substr(0, 73)),
                                                  comment, global)},
      {"signature line too long", signature_file(encode_base64(decoded(line) + "x"), comment,
                                                 global)},
      {"unknown algorithm", signature_file(encode_base64("Ex" + decoded(line).substr(2)), comment,
                                           global)},
      {"global signature short", signature_file(line, comment,
                                                encode_base64(decoded(global).substr(0, 63)))},
      {"global signature not base64", signature_file(line, comment, "not base64 at all")},
  };
  // Every refusal must be reported as InvalidSignature; error() is only called on a failed read.
  for (const auto& c : signature_cases) {
    const auto read = read_signature_file(c.text);
    EXPECT_FALSE(read) << c.name;
    if (!read) {
      EXPECT_EQ(read.error().kind, ErrorKind::InvalidSignature) << c.name;
    }
  }
  EXPECT_TRUE(read_signature_file(good));
  // A missing final newline is accepted, unlike an extra line or a blank one.
  EXPECT_TRUE(read_signature_file(good.substr(0, good.size() - 1))) << "no final newline";

  // decode_signature takes base64 of the file: the outer text must itself be valid base64 with no
  // trailing newline, and a text past kMaxMinisignTextBytes is refused.
  EXPECT_FALSE(decode_signature("not base64!")) << "outer text not base64";
  EXPECT_FALSE(decode_signature(encode_base64("just some text\n"))) << "not minisign inside";
  EXPECT_FALSE(decode_signature(encode_base64(good) + "\n")) << "outer text with a newline";
  EXPECT_FALSE(decode_signature(encode_base64(good + std::string(kMaxMinisignTextBytes, 'x'))))
      << "longer than any minisign signature";

  // Key files need the untrusted comment line and exactly one key line whose decoded bytes have
  // the full key length and key algorithm bytes; a signature's algorithm bytes in a key are
  // refused.
  const std::vector<Case> key_cases = {
      {"key line only", std::string(kPublishedKey)},
      {"no comment prefix", "minisign public key\n" + std::string(kPublishedKey) + "\n"},
      {"three lines", "untrusted comment: k\n" + std::string(kPublishedKey) + "\nmore\n"},
      {"signature algorithm in a key",
       "untrusted comment: k\n" + encode_base64("ED" + decoded(kPublishedKey).substr(2)) + "\n"},
      {"short key", "untrusted comment: k\n" + encode_base64(decoded(kPublishedKey).substr(0, 41))},
  };
  for (const auto& c : key_cases) {
    const auto read = read_public_key_file(c.text);
    EXPECT_FALSE(read) << c.name;
    if (!read) {
      EXPECT_EQ(read.error().kind, ErrorKind::InvalidPublicKey) << c.name;
    }
  }
  // decode_public_key wants base64 of the whole file; the key line alone decodes to raw key bytes,
  // which are no key file.
  EXPECT_FALSE(decode_public_key(std::string(kPublishedKey))) << "the bare key line is no file";
}

TEST(SignedVersion, OnlyTheManifestsVersionPasses) {
  struct Case {
    std::string comment;
    std::string manifest;
    bool accepted;
  };
  // Rules shown by the cases: a comment without a version field passes; only a tab-separated field
  // starting with exactly "version:" counts, and only the first one; leading v letters are ignored
  // on either side when the rest reads as a version (1.2.0-rc.1 does, 1.2 and nightly do not); any
  // other difference, a trailing space, a build suffix or an empty value fails.
  const std::vector<Case> cases = {
      {"timestamp:1\tfile:p.zip", "1.2.0", true},
      {"", "1.2.0", true},
      {"version:1.2.0", "1.2.0", true},
      {"timestamp:1\tversion:1.2.0\tfile:p.zip", "1.2.0", true},
      {"timestamp:1\tversion:v1.2.0", "1.2.0", true},
      {"version:1.2.0", "v1.2.0", true},
      {"version:vv1.2.0", "1.2.0", true},
      {"version:1.2.0-rc.1", "1.2.0-rc.1", true},
      {"version:1.2.1", "1.2.0", false},
      {"version:1.2.0-rc.1", "1.2.0", false},
      {"version:1.2.0+b", "1.2.0", false},
      {"version:", "1.2.0", false},
      {"version:1.2.0 ", "1.2.0", false},
      // Only the first version field counts.
      {"version:1.2.0\tversion:9.9.9", "1.2.0", true},
      {"version:9.9.9\tversion:1.2.0", "1.2.0", false},
      // A field has to start with the name; elsewhere it is just text.
      {"file:version:9.9.9", "1.2.0", true},
      {"xversion:9.9.9", "1.2.0", true},
      {"Version:9.9.9", "1.2.0", true},
      // Texts that do not read as versions must be identical as they stand.
      {"version:nightly", "nightly", true},
      {"version:vnightly", "nightly", false},
      {"version:1.2", "1.2", true},
      {"version:1.2", "v1.2", false},
  };
  for (const auto& c : cases) {
    const auto result = check_signed_version(c.comment, c.manifest);
    EXPECT_EQ(result.has_value(), c.accepted) << "comment \"" << c.comment << "\" manifest \""
                                              << c.manifest << "\"";
    // Each refusal must carry SignedVersionMismatch.
    if (!result) {
      EXPECT_EQ(result.error().kind, ErrorKind::SignedVersionMismatch);
    }
  }
}

} // namespace
} // namespace fw::updater
