// Fuzz target for the URL parser. Any byte string must parse to a URL or to a failure value
// (never a crash, sanitizer report or exception), and a parsed URL's href must parse back to the
// same URL. The same holds against a special base, a file base and an opaque-path base. The form
// parser and domain to ASCII are exercised on the same bytes.

#include "framework/url/form_urlencoded.h"
#include "framework/url/idna.h"
#include "framework/url/url.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void report(const char* what, std::string_view input, const std::string& detail) {
  std::fprintf(stderr, "url fuzz: %s\n  input: %.*s\n  detail: %s\n", what,
               static_cast<int>(input.size()), input.data(), detail.c_str());
  std::abort();
}

void check_round_trip(std::string_view input, const fw::url::Url* base) {
  const auto url = fw::url::parse(input, base);
  if (!url) {
    if (url.error().message().empty()) {
      report("failure without a message", input, "");
    }
    return;
  }
  const std::string href = url->href();
  const auto again = fw::url::parse(href);
  if (!again) {
    report("href does not parse again", input, href);
  }
  if (again->href() != href || !(*again == *url)) {
    report("href is not idempotent", input, href + " -> " + again->href());
  }
  // Every getter must be callable on any parsed URL.
  (void)url->origin().serialize();
  (void)url->host_text();
  (void)url->search();
  (void)url->hash();
}

const fw::url::Url& base_for(int which) {
  static const fw::url::Url special = *fw::url::parse("https://user:pw@example.com:8443/a/b/c?q#f");
  static const fw::url::Url file = *fw::url::parse("file:///C:/dir/file?q");
  static const fw::url::Url opaque = *fw::url::parse("zanto-desktop:opaque?x#y");
  switch (which) {
  case 0:
    return special;
  case 1:
    return file;
  default:
    return opaque;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_round_trip(input, nullptr);
  for (int which = 0; which < 3; ++which) {
    check_round_trip(input, &base_for(which));
  }

  const fw::url::FormPairs pairs = fw::url::parse_form_urlencoded(input);
  if (fw::url::parse_form_urlencoded(fw::url::serialize_form_urlencoded(pairs)) != pairs) {
    report("form serialise/parse does not round-trip", input, "");
  }

  if (size < 4096) {
    if (const auto ascii = fw::url::domain_to_ascii(input)) {
      if (fw::url::domain_to_ascii(*ascii) != ascii) {
        report("domain to ASCII is not idempotent", input, *ascii);
      }
    }
  }
  return 0;
}
