#include "framework/url/punycode.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace fw::url::detail {
namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 128;
constexpr std::uint32_t kMaxInt = std::numeric_limits<std::uint32_t>::max();

std::uint32_t adapt(std::uint32_t delta, std::uint32_t num_points, bool first_time) {
  delta = first_time ? delta / kDamp : delta / 2;
  delta += delta / num_points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

char encode_digit(std::uint32_t d) {
  return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

std::uint32_t decode_digit(char c) {
  if (c >= '0' && c <= '9') {
    return static_cast<std::uint32_t>(c - '0') + 26;
  }
  if (c >= 'a' && c <= 'z') {
    return static_cast<std::uint32_t>(c - 'a');
  }
  if (c >= 'A' && c <= 'Z') {
    return static_cast<std::uint32_t>(c - 'A');
  }
  return kBase;
}

// Counts, by position, the code points already inserted (those below the current n).
class PositionCounter {
public:
  explicit PositionCounter(std::size_t size) : tree_(size + 1, 0) {}
  void mark(std::size_t position) {
    for (std::size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) {
      ++tree_[i];
    }
  }
  // Marked positions in [0, end).
  [[nodiscard]] std::uint64_t count_before(std::size_t end) const {
    std::uint64_t sum = 0;
    for (std::size_t i = end; i > 0; i -= i & (~i + 1)) {
      sum += tree_[i];
    }
    return sum;
  }

private:
  std::vector<std::uint32_t> tree_;
};

void emit_delta(std::string& out, std::uint32_t delta, std::uint32_t bias) {
  std::uint32_t q = delta;
  for (std::uint32_t k = kBase;; k += kBase) {
    const std::uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
    if (q < t) {
      break;
    }
    out.push_back(encode_digit(t + (q - t) % (kBase - t)));
    q = (q - t) / (kBase - t);
  }
  out.push_back(encode_digit(q));
}

// Places code points that were inserted one by one at given indexes, in O(n log n): walking the
// insertions backwards, each one takes the (index + 1)-th slot still free.
class FreeSlots {
public:
  explicit FreeSlots(std::size_t size) : tree_(size + 1, 0), size_(size) {
    for (std::size_t i = 1; i <= size; ++i) {
      tree_[i] += 1;
      const std::size_t parent = i + (i & (~i + 1));
      if (parent <= size) {
        tree_[parent] += tree_[i];
      }
    }
    high_bit_ = 1;
    while (high_bit_ * 2 <= size) {
      high_bit_ *= 2;
    }
  }
  // Takes and returns the zero-based slot that is the (rank + 1)-th free one.
  std::size_t take(std::size_t rank) {
    std::size_t position = 0;
    std::size_t remaining = rank + 1;
    for (std::size_t step = high_bit_; step > 0; step /= 2) {
      const std::size_t next = position + step;
      if (next <= size_ && tree_[next] < remaining) {
        position = next;
        remaining -= tree_[next];
      }
    }
    for (std::size_t i = position + 1; i <= size_; i += i & (~i + 1)) {
      --tree_[i];
    }
    return position;
  }

private:
  std::vector<std::size_t> tree_;
  std::size_t size_;
  std::size_t high_bit_ = 1;
};

} // namespace

std::optional<std::string> punycode_encode(std::u32string_view input) {
  std::string out;
  std::vector<std::pair<char32_t, std::size_t>> pending; // non-basic code points and positions
  PositionCounter inserted(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] < 0x80) {
      out.push_back(static_cast<char>(input[i]));
      inserted.mark(i);
    } else {
      pending.emplace_back(input[i], i);
    }
  }
  const std::size_t basic_count = out.size();
  if (basic_count > 0) {
    out.push_back('-');
  }
  // Visiting code points by value, then position, reproduces the reference algorithm's order;
  // the position counter replaces its full rescans of the input.
  std::sort(pending.begin(), pending.end());

  std::uint64_t n = kInitialN;
  std::uint64_t delta = 0;
  std::uint32_t bias = kInitialBias;
  std::uint64_t handled = basic_count;
  std::size_t idx = 0;
  while (idx < pending.size()) {
    const char32_t m = pending[idx].first;
    const std::uint64_t step = (static_cast<std::uint64_t>(m) - n) * (handled + 1);
    delta += step;
    if (delta > kMaxInt) {
      return std::nullopt;
    }
    n = m;
    // All occurrences of m: delta grows by the inserted code points passed on the way.
    std::size_t last_position = 0; // the scan for this n starts at position 0
    std::size_t group_end = idx;
    while (group_end < pending.size() && pending[group_end].first == m) {
      ++group_end;
    }
    for (std::size_t g = idx; g < group_end; ++g) {
      const std::size_t position = pending[g].second;
      delta += inserted.count_before(position) - inserted.count_before(last_position);
      if (delta > kMaxInt) {
        return std::nullopt;
      }
      emit_delta(out, static_cast<std::uint32_t>(delta), bias);
      bias = adapt(static_cast<std::uint32_t>(delta), static_cast<std::uint32_t>(handled + 1),
                   handled == basic_count);
      delta = 0;
      ++handled;
      last_position = position + 1;
    }
    // The rest of the scan after the last occurrence carries into the next n.
    delta += inserted.count_before(input.size()) - inserted.count_before(last_position);
    for (std::size_t g = idx; g < group_end; ++g) {
      inserted.mark(pending[g].second);
    }
    idx = group_end;
    ++delta;
    ++n;
    if (delta > kMaxInt) {
      return std::nullopt;
    }
  }
  return out;
}

std::optional<std::u32string> punycode_decode(std::string_view input) {
  // Each entry is a code point and the index it was inserted at; basic code points come first,
  // each appended at the end.
  std::vector<std::pair<char32_t, std::size_t>> insertions;
  const std::size_t delimiter = input.rfind('-');
  std::size_t start = 0;
  if (delimiter != std::string_view::npos) {
    for (std::size_t k = 0; k < delimiter; ++k) {
      if (static_cast<unsigned char>(input[k]) >= 0x80) {
        return std::nullopt;
      }
      insertions.emplace_back(static_cast<char32_t>(input[k]), k);
    }
    start = delimiter + 1;
  }
  std::uint32_t n = kInitialN;
  std::uint32_t i = 0;
  std::uint32_t bias = kInitialBias;
  std::size_t in = start;
  while (in < input.size()) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (in >= input.size()) {
        return std::nullopt;
      }
      const std::uint32_t digit = decode_digit(input[in++]);
      if (digit >= kBase) {
        return std::nullopt;
      }
      if (digit > (kMaxInt - i) / w) {
        return std::nullopt;
      }
      i += digit * w;
      const std::uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
      if (digit < t) {
        break;
      }
      if (w > kMaxInt / (kBase - t)) {
        return std::nullopt;
      }
      w *= kBase - t;
    }
    if (insertions.size() >= kMaxInt) {
      return std::nullopt;
    }
    const auto length = static_cast<std::uint32_t>(insertions.size() + 1);
    bias = adapt(i - old_i, length, old_i == 0);
    if (i / length > kMaxInt - n) {
      return std::nullopt;
    }
    n += i / length;
    i %= length;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) {
      return std::nullopt;
    }
    insertions.emplace_back(static_cast<char32_t>(n), i);
    ++i;
  }
  std::u32string out(insertions.size(), U'\0');
  FreeSlots slots(insertions.size());
  for (std::size_t k = insertions.size(); k-- > 0;) {
    out[slots.take(insertions[k].second)] = insertions[k].first;
  }
  return out;
}

} // namespace fw::url::detail
