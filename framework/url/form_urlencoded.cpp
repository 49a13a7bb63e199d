/*
 * Reads and writes application/x-www-form-urlencoded pairs. The parser splits on '&' and on the
 * first '=' and then decodes each part. Serialisation encodes both name and value with
 * form_urlencode and joins the pairs with '&'.
 */
#include "framework/url/form_urlencoded.h"

#include "framework/url/percent_encoding.h"
#include "framework/url/utf8.h"

namespace fw::url {
namespace {

std::string decode_part(std::string_view part) {
  // Plus becomes a space before percent decoding, so a literal plus sent as %2B stays a plus.
  std::string plus_as_space(part);
  for (char& c : plus_as_space) {
    if (c == '+') {
      c = ' ';
    }
  }
  std::string bytes = percent_decode(plus_as_space);
  return utf8::is_valid(bytes) ? bytes : utf8::replace_invalid(bytes);
}

} // namespace

FormPairs parse_form_urlencoded(std::string_view input) {
  FormPairs pairs;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('&', start);
    if (end == std::string_view::npos) {
      end = input.size();
    }
    const std::string_view sequence = input.substr(start, end - start);
    // Empty sequences from "&&" or a trailing '&' are skipped. "a=b=c" gives name a and value b=c,
    // and "b" gives b with an empty value.
    if (!sequence.empty()) {
      const std::size_t equals = sequence.find('=');
      const std::string_view name = sequence.substr(0, equals);
      const std::string_view value =
          equals == std::string_view::npos ? std::string_view{} : sequence.substr(equals + 1);
      pairs.emplace_back(decode_part(name), decode_part(value));
    }
    start = end + 1;
  }
  return pairs;
}

std::string form_urlencode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t run_start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // Runs between spaces are percent-encoded and each space becomes '+'. The pass at i == size
    // flushes the last run, so "a b" gives "a+b".
    if (i < text.size() && text[i] != ' ') {
      continue;
    }
    percent_encode_append(out, text.substr(run_start, i - run_start), EncodeSet::FormUrlencoded);
    if (i < text.size()) {
      out.push_back('+');
    }
    run_start = i + 1;
  }
  return out;
}

std::string serialize_form_urlencoded(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) {
      out.push_back('&');
    }
    out += form_urlencode(name);
    out.push_back('=');
    out += form_urlencode(value);
  }
  return out;
}

} // namespace fw::url
