// Fuzz target for the minisign readers. Any bytes, as a signature file, as a public-key file, as
// their base64 forms and as a trusted comment, give a value or an error of the reader's own kind,
// never a crash; a signature that reads is verified against a fixed key without a crash.

#include "framework/plugins/updater/minisign.h"
#include "framework/plugins/updater/signed_version.h"
#include "tests/fuzz/updater/fuzz_report.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using fw::updater::ErrorKind;
using fw::updater::fuzz::report;

namespace {

template <class Result>
void expect_kind(const Result& result, ErrorKind kind, std::string_view input, const char* what) {
  if (!result && result.error().kind != kind) {
    report(what, input);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto signature = fw::updater::read_signature_file(input);
  expect_kind(signature, ErrorKind::InvalidSignature, input, "signature refusal of another kind");
  expect_kind(fw::updater::decode_signature(input), ErrorKind::InvalidSignature, input,
              "base64 signature refusal of another kind");
  expect_kind(fw::updater::read_public_key_file(input), ErrorKind::InvalidPublicKey, input,
              "key refusal of another kind");
  expect_kind(fw::updater::decode_public_key(input), ErrorKind::InvalidPublicKey, input,
              "base64 key refusal of another kind");
  expect_kind(fw::updater::check_signed_version(input, "1.2.0"), ErrorKind::SignedVersionMismatch,
              input, "signed-version refusal of another kind");

  if (signature) {
    static const auto key =
        fw::updater::read_public_key_line("RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3");
    if (!key) {
      report("the fixed key does not read", input);
    }
    (void)fw::updater::verify_minisign(*key, *signature, "test");
    (void)fw::updater::check_signed_version(signature->trusted_comment, "1.2.0");
  }
  return 0;
}
