// The basic URL parser's state machine (without state override, which only the URL API's
// setters need). Runs of ordinary characters in the path, query and fragment are encoded in one
// go rather than one code point at a time; that is equivalent and keeps parsing linear.

#include "framework/url/percent_encoding.h"
#include "framework/url/url.h"
#include "framework/url/utf8.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fw::url {
namespace {

// What at() returns for any position outside the input, including -1 after a state steps back from
// position 0.
constexpr int kEof = -1;

// Each iteration handles the character at p in the current state, and then the loop advances p by
// one; a state that wants the next state to see the same character first decrements p.
enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// Delimiter classes for the scanning loops.
enum : std::uint8_t {
  kSlash = 1,
  kBackslash = 2,
  kQuestion = 4,
  kHash = 8,
  kColon = 16,
  kAt = 32,
  kBracket = 64,
};

// Every other byte, including every byte from 0x80 up, maps to 0, so scan() passes over it.
constexpr std::array<std::uint8_t, 256> build_delimiters() {
  std::array<std::uint8_t, 256> table{};
  table['/'] = kSlash;
  table['\\'] = kBackslash;
  table['?'] = kQuestion;
  table['#'] = kHash;
  table[':'] = kColon;
  table['@'] = kAt;
  table['['] = kBracket;
  table[']'] = kBracket;
  return table;
}

constexpr std::array<std::uint8_t, 256> kDelimiters = build_delimiters();

bool is_ascii_alpha(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(int c) {
  return c >= '0' && c <= '9';
}
bool is_scheme_char(int c) {
  return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
}
// Only ASCII letters change; bytes from 0x80 up pass through unchanged.
char to_lower(int c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

bool equals_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(static_cast<unsigned char>(a[i])) != to_lower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Compared after path encoding, which leaves '.' and '%' alone, so "%2E" and "%2e" also count as
// ".".
bool is_single_dot(std::string_view s) {
  return s == "." || equals_ignore_case(s, "%2e");
}

bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignore_case(s, ".%2e") || equals_ignore_case(s, "%2e.") ||
         equals_ignore_case(s, "%2e%2e");
}

// "C|" counts as a drive letter here; the normalized form needs ':'.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

// Requires a drive letter followed by the end or by a path, query or fragment delimiter: "C:/x"
// and "C:" qualify, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) {
    return false;
  }
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// Removes leading and trailing C0 controls and spaces, and every tab and newline.
std::string_view preprocess(std::string_view input, std::string& storage) {
  // One pass, eight bytes at a time: is everything ASCII, and is there a tab or newline?
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  // True when any byte of word equals value: the XOR zeroes the matching bytes, and the
  // subtract-and-mask test is nonzero exactly when some byte is zero.
  const auto has_byte = [](std::uint64_t word, unsigned char value) {
    const std::uint64_t x = word ^ (kOnes * value);
    return ((x - kOnes) & ~x & kHighs) != 0;
  };
  // The OR of every byte; a set 0x80 bit in any byte position means the input is not pure ASCII.
  std::uint64_t high_bits = 0;
  bool has_tab_or_newline = false;
  std::size_t i = 0;
  for (; i + 8 <= input.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, input.data() + i, 8);
    high_bits |= word;
    has_tab_or_newline =
        has_tab_or_newline || has_byte(word, '\t') || has_byte(word, '\n') || has_byte(word, '\r');
  }
  for (; i < input.size(); ++i) {
    const auto b = static_cast<unsigned char>(input[i]);
    high_bits |= b;
    has_tab_or_newline = has_tab_or_newline || b == '\t' || b == '\n' || b == '\r';
  }
  const bool ascii = (high_bits & kHighs) == 0 && (high_bits & 0x80) == 0;
  // Ill-formed UTF-8 is replaced before trimming, and input then views storage.
  if (!ascii && !utf8::is_valid(input)) {
    storage = utf8::replace_invalid(input);
    input = storage;
  }
  std::size_t begin = 0;
  std::size_t end = input.size();
  // Trims bytes up to 0x20 from both ends; DEL and bytes from 0x80 up are kept.
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) {
    ++begin;
  }
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) {
    --end;
  }
  input = input.substr(begin, end - begin);
  // The returned view may point into the caller's input or into storage, so both must outlive it.
  if (!has_tab_or_newline) {
    return input;
  }
  // Built in a separate string because input may already view storage, which the assignment below
  // replaces.
  std::string cleaned;
  cleaned.reserve(input.size());
  for (const char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') {
      cleaned.push_back(c);
    }
  }
  storage = std::move(cleaned);
  return storage;
}

} // namespace

// Runs the state machine once over the preprocessed input and fills url_ field by field. base_ may
// be null; the states that copy from it are reached or take their copying branch only when it is
// not null.
class UrlParser {
public:
  UrlParser(std::string_view input, const Url* base) : in_(input), base_(base) {}

  std::expected<Url, ParseError> run();

private:
  // Any position outside [0, size) reads as kEof, so states can look one character ahead or behind
  // without a bounds check.
  [[nodiscard]] int at(std::ptrdiff_t i) const {
    return i >= 0 && i < size() ? static_cast<unsigned char>(in_[static_cast<std::size_t>(i)])
                                : kEof;
  }
  // Signed so that p == -1 compares below every valid index.
  [[nodiscard]] std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(in_.size()); }
  [[nodiscard]] std::string_view rest(std::ptrdiff_t from) const {
    return from >= size() ? std::string_view{} : in_.substr(static_cast<std::size_t>(from));
  }
  [[nodiscard]] bool special() const { return special_; }
  // EOF, "/", "?", "#", or "\" in a special URL: where an authority or host ends.
  [[nodiscard]] bool ends_authority(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
  }
  [[nodiscard]] bool is_slash(int c) const { return c == '/' || (special_ && c == '\\'); }
  // First position at or after `from` holding a delimiter of `mask` (the input size if none).
  [[nodiscard]] std::ptrdiff_t scan(std::ptrdiff_t from, std::uint8_t mask) const {
    const auto n = static_cast<std::size_t>(size());
    auto i = static_cast<std::size_t>(from);
    while (i < n && (kDelimiters[static_cast<unsigned char>(in_[i])] & mask) == 0) {
      ++i;
    }
    return static_cast<std::ptrdiff_t>(i);
  }
  // Delimiters that end an authority, a host or a port.
  [[nodiscard]] std::uint8_t authority_end_mask() const {
    return static_cast<std::uint8_t>(kSlash | kQuestion | kHash | (special_ ? kBackslash : 0));
  }

  // special_ and file_ cache facts about the scheme that the other helpers read, so every change
  // of scheme must go through here.
  void set_scheme(std::string scheme) {
    url_.scheme_ = std::move(scheme);
    special_ = is_special_scheme(url_.scheme_);
    file_ = url_.scheme_ == "file";
  }
  void shorten_path() {
    std::vector<std::string>& path = url_.path_;
    if (file_ && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) {
      return;
    }
    if (!path.empty()) {
      path.pop_back();
    }
  }
  // Requires a non-null base_.
  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }

  static std::unexpected<ParseError> fail(ParseErrorCode code) {
    return std::unexpected(ParseError{code});
  }

  std::string_view in_;
  const Url* base_;
  Url url_;
  bool special_ = false;
  bool file_ = false; // scheme is "file"
};

std::expected<Url, ParseError> UrlParser::run() {
  State state = State::SchemeStart;
  std::string buffer;
  std::ptrdiff_t p = 0;

  while (true) {
    const int c = at(p);
    switch (state) {
    case State::SchemeStart:
      if (is_ascii_alpha(c)) {
        buffer.push_back(to_lower(c));
        state = State::Scheme;
      } else {
        state = State::NoScheme;
        // Steps back so that NoScheme sees the same first character after the loop's increment.
        --p;
      }
      break;

    case State::Scheme:
      if (is_scheme_char(c)) {
        // Take the whole run of scheme characters at once.
        std::ptrdiff_t end = p;
        // Stops on the first non-scheme character; p lands on the last scheme character, so the
        // loop's increment brings it to the terminator.
        while (is_scheme_char(at(end))) {
          buffer.push_back(to_lower(at(end)));
          ++end;
        }
        p = end - 1;
      } else if (c == ':') {
        set_scheme(std::move(buffer));
        buffer.clear();
        if (file_) {
          state = State::File;
        } else if (special_ && base_ != nullptr && base_->scheme_ == url_.scheme_) {
          state = State::SpecialRelativeOrAuthority;
        } else if (special_) {
          state = State::SpecialAuthoritySlashes;
        } else if (at(p + 1) == '/') {
          state = State::PathOrAuthority;
          ++p;
        } else {
          // Anything else, such as "mailto:x", has an opaque path.
          url_.opaque_path_.emplace();
          state = State::OpaquePath;
        }
      } else {
        buffer.clear();
        state = State::NoScheme;
        // No ':' after the scheme characters: parsing restarts at position 0 (after the increment)
        // and reads the whole input as relative.
        p = -1;
      }
      break;

    case State::NoScheme:
      // A base with an opaque path accepts only an input that is just a fragment: "#x" against
      // "mailto:a" gives "mailto:a#x".
      if (base_ == nullptr || (base_->has_opaque_path() && c != '#')) {
        return fail(ParseErrorCode::MissingScheme);
      }
      if (base_->has_opaque_path()) {
        set_scheme(base_->scheme_);
        url_.opaque_path_ = base_->opaque_path_;
        url_.query_ = base_->query_;
        url_.fragment_.emplace();
        state = State::Fragment;
      } else if (base_->scheme_ != "file") {
        state = State::Relative;
        --p;
      } else {
        state = State::File;
        --p;
      }
      break;

    case State::SpecialRelativeOrAuthority:
      if (c == '/' && at(p + 1) == '/') {
        state = State::SpecialAuthorityIgnoreSlashes;
        ++p;
      } else {
        state = State::Relative;
        --p;
      }
      break;

    case State::PathOrAuthority:
      if (c == '/') {
        state = State::Authority;
      } else {
        state = State::Path;
        --p;
      }
      break;

    case State::Relative:
      set_scheme(base_->scheme_);
      // A backslash counts as a slash only for special schemes, checked with special_ just set
      // from the base.
      if (c == '/' || (special_ && c == '\\')) {
        state = State::RelativeSlash;
      } else {
        // At the end of the input the result is the base without its fragment. A path character
        // instead drops the base's query and last segment: base "/a/b?q" with input "c" leaves
        // ["a"], and Path then adds "c".
        copy_authority_from_base();
        url_.path_ = base_->path_;
        url_.query_ = base_->query_;
        if (c == '?') {
          url_.query_.emplace();
          state = State::Query;
        } else if (c == '#') {
          url_.fragment_.emplace();
          state = State::Fragment;
        } else if (c != kEof) {
          url_.query_.reset();
          shorten_path();
          state = State::Path;
          --p;
        }
      }
      break;

    case State::RelativeSlash:
      // For special schemes a second slash or backslash means an authority follows; otherwise only
      // '/' does. A single slash keeps the base's authority with a new absolute path.
      if (special_ && (c == '/' || c == '\\')) {
        state = State::SpecialAuthorityIgnoreSlashes;
      } else if (c == '/') {
        state = State::Authority;
      } else {
        copy_authority_from_base();
        state = State::Path;
        --p;
      }
      break;

    case State::SpecialAuthoritySlashes:
      state = State::SpecialAuthorityIgnoreSlashes;
      // Without two slashes, as in "http:h", p steps back so the next state sees the same
      // character.
      if (c == '/' && at(p + 1) == '/') {
        ++p;
      } else {
        --p;
      }
      break;

    case State::SpecialAuthorityIgnoreSlashes:
      if (c != '/' && c != '\\') {
        state = State::Authority;
        --p;
      }
      break;

    case State::Authority: {
      // Credentials end at the last "@" before the authority ends; earlier "@"s belong to them.
      std::ptrdiff_t end = p;
      std::ptrdiff_t last_at = -1;
      const auto stop = static_cast<std::uint8_t>(authority_end_mask() | kAt);
      while (true) {
        // Each '@' found is remembered and the scan goes on past it. So in "u@v@h/" the userinfo
        // ends at the second '@', and the username becomes "u%40v".
        end = scan(end, stop);
        if (at(end) != '@') {
          break;
        }
        last_at = end++;
      }
      if (last_at >= 0) {
        const std::string_view userinfo =
            in_.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(last_at - p));
        // Username and password split at the first ':'; any later ':' stays in the password,
        // encoded as %3A.
        const std::size_t colon = userinfo.find(':');
        percent_encode_append(url_.username_, userinfo.substr(0, colon), EncodeSet::Userinfo);
        if (colon != std::string_view::npos) {
          percent_encode_append(url_.password_, userinfo.substr(colon + 1), EncodeSet::Userinfo);
        }
        if (last_at + 1 == end) {
          return fail(ParseErrorCode::HostMissing);
        }
        p = last_at + 1;
      }
      state = State::Host;
      // With or without credentials, stepping back makes Host start right after the '@' or at the
      // authority's first character.
      --p;
      break;
    }

    case State::Host: {
      std::ptrdiff_t end = p;
      bool inside_brackets = false;
      // ':' is a stop too, but inside brackets it belongs to an IPv6 address: in "[::1]:8080" the
      // loop passes the inner ':' characters and stops at the one after ']'.
      const auto stop = static_cast<std::uint8_t>(authority_end_mask() | kColon | kBracket);
      while (true) {
        end = scan(end, stop);
        const int d = at(end);
        if (d == '[') {
          inside_brackets = true;
        } else if (d == ']') {
          inside_brackets = false;
        } else if (d != ':' || !inside_brackets) {
          break;
        }
        ++end;
      }
      const std::string_view host_input =
          in_.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(end - p));
      // An empty host is an error before a port in every scheme; without a port it is an error
      // only in special schemes.
      if (at(end) == ':') {
        if (host_input.empty()) {
          return fail(ParseErrorCode::HostMissing);
        }
      } else if (special_ && host_input.empty()) {
        return fail(ParseErrorCode::HostMissing);
      }
      auto host = parse_host(host_input, special_ ? HostSyntax::Special : HostSyntax::Opaque);
      if (!host) {
        return fail(host.error());
      }
      url_.host_ = std::move(*host);
      // p = end makes Port start after the ':'; otherwise p = end - 1 lets PathStart see the
      // terminator.
      if (at(end) == ':') {
        state = State::Port;
        p = end;
      } else {
        state = State::PathStart;
        p = end - 1;
      }
      break;
    }

    case State::Port: {
      std::ptrdiff_t end = p;
      std::uint32_t value = 0;
      // The check after each digit stops before any overflow: "65536" fails at its last digit, and
      // leading zeros such as "0080" are accepted.
      while (is_ascii_digit(at(end))) {
        value = value * 10 + static_cast<std::uint32_t>(at(end) - '0');
        if (value > 65535) {
          return fail(ParseErrorCode::InvalidPort);
        }
        ++end;
      }
      // The digits must run up to the end of the authority, so "h:8a" fails.
      if (!ends_authority(at(end))) {
        return fail(ParseErrorCode::InvalidPort);
      }
      if (end > p) {
        const auto port = static_cast<std::uint16_t>(value);
        if (default_port(url_.scheme_) == port) {
          url_.port_.reset();
        } else {
          url_.port_ = port;
        }
      }
      state = State::PathStart;
      p = end - 1;
      break;
    }

    case State::File:
      set_scheme("file");
      // Set before branching so a file URL without an authority gets an empty host; the base
      // branch below replaces it.
      url_.host_ = Host{Host::Empty{}};
      if (c == '/' || c == '\\') {
        state = State::FileSlash;
      } else if (base_ != nullptr && base_->scheme_ == "file") {
        url_.host_ = base_->host_;
        url_.path_ = base_->path_;
        url_.query_ = base_->query_;
        if (c == '?') {
          url_.query_.emplace();
          state = State::Query;
        } else if (c == '#') {
          url_.fragment_.emplace();
          state = State::Fragment;
        } else if (c != kEof) {
          url_.query_.reset();
          if (!starts_with_windows_drive_letter(rest(p))) {
            shorten_path();
          } else {
            url_.path_.clear();
          }
          state = State::Path;
          --p;
        }
      } else {
        state = State::Path;
        --p;
      }
      break;

    case State::FileSlash:
      if (c == '/' || c == '\\') {
        state = State::FileHost;
      } else {
        if (base_ != nullptr && base_->scheme_ == "file") {
          url_.host_ = base_->host_;
          if (!starts_with_windows_drive_letter(rest(p)) && !base_->path_.empty() &&
              is_normalized_windows_drive_letter(base_->path_[0])) {
            url_.path_.push_back(base_->path_[0]);
          }
        }
        state = State::Path;
        --p;
      }
      break;

    case State::FileHost: {
      const std::ptrdiff_t end = scan(p, kSlash | kBackslash | kQuestion | kHash);
      const std::string_view host_input =
          in_.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(end - p));
      p = end - 1;
      // buffer keeps "C:" or "C|", and p sits just before the terminator. Path then finds an empty
      // run, keeps buffer as the first segment and writes '|' as ':'.
      if (is_windows_drive_letter(host_input)) {
        // "file://C:/" : the drive letter is the first path segment, not a host.
        buffer.assign(host_input);
        state = State::Path;
      } else if (host_input.empty()) {
        url_.host_ = Host{Host::Empty{}};
        state = State::PathStart;
      } else {
        auto host = parse_host(host_input, HostSyntax::Special);
        if (!host) {
          return fail(host.error());
        }
        if (host->kind() == Host::Kind::Domain && host->text() == "localhost") {
          *host = Host{Host::Empty{}};
        }
        url_.host_ = std::move(*host);
        state = State::PathStart;
      }
      break;
    }

    case State::PathStart:
      if (special_) {
        state = State::Path;
        if (c != '/' && c != '\\') {
          --p;
        }
      } else if (c == '?') {
        url_.query_.emplace();
        state = State::Query;
      } else if (c == '#') {
        url_.fragment_.emplace();
        state = State::Fragment;
      } else if (c != kEof) {
        state = State::Path;
        if (c != '/') {
          --p;
        }
      }
      break;

    case State::Path: {
      // Each visit builds one segment, from p up to the next slash, '?' or '#'. The state stays
      // Path, so after the loop's increment skips a slash the next segment starts. A trailing
      // slash therefore ends with an empty segment: "/a/" gives ["a", ""].
      const std::ptrdiff_t end = scan(
          p, static_cast<std::uint8_t>(kSlash | kQuestion | kHash | (special_ ? kBackslash : 0)));
      percent_encode_append(
          buffer, in_.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(end - p)),
          EncodeSet::Path);
      const int terminator = at(end);
      const bool slash = is_slash(terminator);
      // Dot checks run on the encoded text. ".." removes the last segment and, at the end of the
      // path, adds an empty one: "/a/b/.." gives "/a/", while "/a/../c" gives "/c".
      if (is_double_dot(buffer)) {
        shorten_path();
        if (!slash) {
          url_.path_.emplace_back();
        }
      } else if (is_single_dot(buffer)) {
        if (!slash) {
          url_.path_.emplace_back();
        }
      } else {
        if (file_ && url_.path_.empty() && is_windows_drive_letter(buffer)) {
          buffer[1] = ':';
        }
        url_.path_.push_back(std::move(buffer));
      }
      buffer.clear();
      if (terminator == '?') {
        url_.query_.emplace();
        state = State::Query;
      } else if (terminator == '#') {
        url_.fragment_.emplace();
        state = State::Fragment;
      }
      // p rests on the terminator, and the loop's increment then steps past it.
      p = end;
      break;
    }

    case State::OpaquePath: {
      const std::ptrdiff_t end = scan(p, kQuestion | kHash);
      // Only C0 controls, DEL and bytes from 0x80 up are escaped in an opaque path; spaces stay.
      percent_encode_append(
          *url_.opaque_path_,
          in_.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(end - p)),
          EncodeSet::C0Control);
      std::string& opaque = *url_.opaque_path_;
      if ((at(end) == '?' || at(end) == '#') && !opaque.empty() && opaque.back() == ' ') {
        // A space right before the query or fragment is encoded so it cannot be trimmed away.
        opaque.replace(opaque.size() - 1, 1, "%20");
      }
      if (at(end) == '?') {
        url_.query_.emplace();
        state = State::Query;
      } else if (at(end) == '#') {
        url_.fragment_.emplace();
        state = State::Fragment;
      }
      p = end;
      break;
    }

    case State::Query: {
      const std::ptrdiff_t end = scan(p, kHash);
      // Special schemes also escape "'".
      percent_encode_append(
          *url_.query_, in_.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(end - p)),
          special_ ? EncodeSet::SpecialQuery : EncodeSet::Query);
      if (at(end) == '#') {
        url_.fragment_.emplace();
        state = State::Fragment;
      }
      p = end;
      break;
    }

    case State::Fragment:
      // The fragment takes the rest of the input. '#' is not in the Fragment set, so "x:a#b#c" has
      // the fragment "b#c".
      percent_encode_append(*url_.fragment_, rest(p), EncodeSet::Fragment);
      p = size();
      break;
    }
    // The loop stops once a state leaves p at or past the end. Otherwise p advances, and a state
    // reached exactly at the end runs once more, reading kEof.
    if (p >= size()) {
      break;
    }
    ++p;
  }
  return std::move(url_);
}

// storage lives here because the prepared view may point into it, and the parser runs only within
// this call.
std::expected<Url, ParseError> parse(std::string_view input, const Url* base) {
  std::string storage;
  const std::string_view prepared = preprocess(input, storage);
  return UrlParser(prepared, base).run();
}

} // namespace fw::url
