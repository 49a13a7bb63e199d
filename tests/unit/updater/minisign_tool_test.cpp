// Packages signed by Debian's minisign tool, checked by the updater's verification rule.
#include "framework/plugins/updater/package_verification.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/updater/base64_support.h"
#include "tests/unit/updater/minisign_tool.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fw::updater {
namespace {

using testing::encode_base64;
using testing::MinisignKeyPair;
using testing::SignatureForm;

// Both key pairs are made once per suite in one temporary folder and shared by all tests; release
// is the pair whose public key is configured, other signs packages that key must refuse.
class SignedPackages : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    auto folder = zanto::test::TempDir::create();
    ASSERT_TRUE(folder) << folder.error();
    folder_ = std::make_unique<zanto::test::TempDir>(std::move(*folder));
    auto release = testing::make_minisign_key_pair(folder_->path(), "release");
    ASSERT_TRUE(release) << release.error();
    release_ = std::make_unique<MinisignKeyPair>(std::move(*release));
    auto other = testing::make_minisign_key_pair(folder_->path(), "other");
    ASSERT_TRUE(other) << other.error();
    other_ = std::make_unique<MinisignKeyPair>(std::move(*other));
  }
  // The key pairs are dropped before the folder that holds their files.
  static void TearDownTestSuite() {
    release_.reset();
    other_.reset();
    folder_.reset();
  }

  // The base64 signature text a manifest would carry.
  static std::string sign(const MinisignKeyPair& keys, std::string_view package, SignatureForm form,
                          const std::optional<std::string>& comment) {
    // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions returning
    // void; a failed signing yields the base64 of an empty text.
    auto signature = testing::minisign_sign(keys, folder_->path(), package, form, comment);
    EXPECT_TRUE(signature) << signature.error();
    return encode_base64(signature.value_or(""));
  }
  // The configured key is base64 of the whole public key file, its comment line included.
  static std::string configured_key() { return encode_base64(release_->public_key_file_text); }

  static inline std::unique_ptr<zanto::test::TempDir> folder_;
  static inline std::unique_ptr<MinisignKeyPair> release_;
  static inline std::unique_ptr<MinisignKeyPair> other_;
};

// 200,000 bytes; because 7919 is odd, each run of 256 bytes holds every byte value once, e.g. i =
// 0 gives 0 and i = 1 gives 239.
std::string package_bytes() {
  std::string bytes;
  for (int i = 0; i < 200000; ++i) {
    bytes += static_cast<char>((i * 7919) & 0xff); // NULs and high bytes included
  }
  return bytes;
}

TEST_F(SignedPackages, VerificationRule) {
  enum class Signer { Release, Other };
  enum class Change { None, FlipLastByte, DropLastByte, AppendByte };
  struct Case {
    const char* name;
    SignatureForm form;
    std::optional<std::string> comment; // empty: the tool's default comment
    std::string manifest_version;
    Signer signer;
    Change change;
    std::optional<ErrorKind> error; // empty: accepted
  };
  // Each case signs the unchanged package and then delivers it changed or not: another signer must
  // show as KeyMismatch, a changed package as SignatureMismatch, and a signed version unlike the
  // manifest's as SignedVersionMismatch even with a good signature.
  const std::vector<Case> cases = {
      {"prehashed", SignatureForm::Prehashed, {}, "1.2.0", Signer::Release, Change::None, {}},
      {"legacy", SignatureForm::Legacy, {}, "1.2.0", Signer::Release, Change::None, {}},
      {"signed version", SignatureForm::Prehashed, "timestamp:1\tversion:1.2.0\tfile:p.zip",
       "1.2.0", Signer::Release, Change::None, {}},
      {"signed v-version", SignatureForm::Legacy, "version:v1.2.0", "1.2.0", Signer::Release,
       Change::None, {}},
      {"comment without a version field", SignatureForm::Prehashed, "release 1.2.0", "1.2.0",
       Signer::Release, Change::None, {}},
      {"another signed version", SignatureForm::Prehashed, "timestamp:1\tversion:1.1.0", "1.2.0",
       Signer::Release, Change::None, ErrorKind::SignedVersionMismatch},
      {"another signed pre-release", SignatureForm::Legacy, "version:1.2.0-rc.1", "1.2.0",
       Signer::Release, Change::None, ErrorKind::SignedVersionMismatch},
      {"another key", SignatureForm::Prehashed, {}, "1.2.0", Signer::Other, Change::None,
       ErrorKind::KeyMismatch},
      {"another key, legacy", SignatureForm::Legacy, {}, "1.2.0", Signer::Other, Change::None,
       ErrorKind::KeyMismatch},
      {"tampered", SignatureForm::Prehashed, {}, "1.2.0", Signer::Release, Change::FlipLastByte,
       ErrorKind::SignatureMismatch},
      {"tampered, legacy", SignatureForm::Legacy, {}, "1.2.0", Signer::Release,
       Change::FlipLastByte, ErrorKind::SignatureMismatch},
      {"truncated", SignatureForm::Prehashed, {}, "1.2.0", Signer::Release, Change::DropLastByte,
       ErrorKind::SignatureMismatch},
      {"extended", SignatureForm::Legacy, {}, "1.2.0", Signer::Release, Change::AppendByte,
       ErrorKind::SignatureMismatch},
  };
  const std::string package = package_bytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh signature per case, made with that case's key, form and comment.
    const std::string signature =
        sign(c.signer == Signer::Release ? *release_ : *other_, package, c.form, c.comment);
    std::string delivered = package;
    switch (c.change) {
    case Change::None:
      break;
    case Change::FlipLastByte:
      delivered.back() = static_cast<char>(delivered.back() ^ 1);
      break;
    case Change::DropLastByte:
      delivered.pop_back();
      break;
    case Change::AppendByte:
      delivered += '\n';
      break;
    }
    // Arguments are the configured key, the base64 signature a manifest would carry, the
    // manifest's version and the delivered bytes.
    const auto verified = verify_package(configured_key(), signature, c.manifest_version, delivered);
    if (c.error) {
      // ASSERT, so the error of an unexpected success is never read; it ends the whole test.
      ASSERT_FALSE(verified);
      EXPECT_EQ(verified.error().kind, *c.error) << verified.error().description;
    } else {
      EXPECT_TRUE(verified) << verified.error().description;
    }
  }
}

TEST_F(SignedPackages, BrokenTextsAreRefused) {
  const std::string package = "package";
  const std::string good = sign(*release_, package, SignatureForm::Prehashed, "version:1.2.0");
  // The reference must pass, so each refusal below comes from the one thing its case changes.
  ASSERT_TRUE(verify_package(configured_key(), good, "1.2.0", package));

  // The raw signature file text, before base64, for the cases that edit or cut it by hand.
  const std::string file = testing::minisign_sign(*release_, folder_->path(), package,
                                                  SignatureForm::Prehashed, "version:1.2.0")
                               .value_or("");
  // The trusted comment of another signature, or one edited by hand, breaks the global signature.
  std::string edited = file;
  // 13 characters is the length of "version:1.2.0", replaced in place by an edit of the same
  // length.
  edited.replace(edited.find("version:1.2.0"), 13, "version:1.3.0");

  struct Case {
    const char* name;
    std::string key;
    std::string signature;
    ErrorKind error;
  };
  // All cases verify against manifest version 1.3.0, which only the edited comment matches: the
  // edited case must still fail on its global signature, and the others show that broken texts are
  // reported as such rather than as a version mismatch.
  const std::vector<Case> cases = {
      {"signature not base64", configured_key(), "%%%" + good, ErrorKind::InvalidSignature},
      {"signature of the raw file", configured_key(), file, ErrorKind::InvalidSignature},
      {"signature text not minisign", configured_key(), encode_base64("hello\nworld\n"),
       ErrorKind::InvalidSignature},
      {"signature with a line missing", configured_key(),
       encode_base64(file.substr(file.find('\n') + 1)), ErrorKind::InvalidSignature},
      {"edited trusted comment", configured_key(), encode_base64(edited),
       ErrorKind::SignatureMismatch},
      {"key not base64", "not a key", good, ErrorKind::InvalidPublicKey},
      {"key line instead of key file", encode_base64(release_->public_key_file_text.substr(
                                           release_->public_key_file_text.find('\n') + 1)),
       good, ErrorKind::InvalidPublicKey},
      {"empty key", "", good, ErrorKind::InvalidPublicKey},
  };
  for (const auto& c : cases) {
    const auto verified = verify_package(c.key, c.signature, "1.3.0", package);
    ASSERT_FALSE(verified) << c.name;
    EXPECT_EQ(verified.error().kind, c.error) << c.name << ": " << verified.error().description;
  }
}

} // namespace
} // namespace fw::updater
