/*
 * Walks bytes one UTF-8 sequence at a time, to repair them, check them or test them for blankness.
 * The three public functions share one loop: next_sequence judges the bytes at an offset and
 * returns a length of at least 1, so the offset moves on at every step and ends exactly at the
 * size. Only is_blank also decodes the code point, once the sequence has proved valid.
 */
#include "text/utf8.hpp"

#include <cstdint>

namespace velmar_core::text {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence starting at `at`, or of the longest invalid
// prefix to replace (then `valid` is false).
std::size_t next_sequence(std::string_view s, std::size_t at, bool& valid) {
  const auto lead = static_cast<unsigned char>(s[at]);
  valid = true;
  if (lead < 0x80) {
    return 1;
  }
  int trailing = 0;
  // These bounds hold for the second byte only, where they rule out overlong forms, surrogates and
  // values above U+10FFFF. E0 80 fails at once, since E0 raises the lower bound to A0.
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    lower = lead == 0xE0 ? 0xA0 : 0x80;
    upper = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    lower = lead == 0xF0 ? 0x90 : 0x80;
    upper = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    valid = false;
    return 1;
  }
  std::size_t end = at + 1;
  for (int i = 0; i < trailing; ++i, ++end) {
    if (end >= s.size()) {
      valid = false;
      return end - at;
    }
    const auto c = static_cast<unsigned char>(s[end]);
    if (c < lower || c > upper) {
      valid = false;
      // The offending byte is not counted, so the caller takes it as the next lead: E2 82 41
      // becomes one U+FFFD and then "A".
      return end - at;
    }
    lower = 0x80;
    upper = 0xBF;
  }
  return end - at;
}

// Needs one whole valid sequence, as nothing is checked here. E2 82 AC gives 0x2000 | 0x80 | 0x2C
// = 0x20AC.
std::uint32_t decode(std::string_view seq) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(seq[i]) & 0xFF; };
  switch (seq.size()) {
    case 1:
      return b(0);
    case 2:
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
      return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

bool is_white_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  // A first guess only: one bad byte grows to three in the output.
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    bool valid = false;
    const std::size_t length = next_sequence(bytes, at, valid);
    if (valid) {
      out.append(bytes.substr(at, length));
    } else {
      out.append(kReplacement);
    }
    at += length;
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    bool valid = false;
    at += next_sequence(bytes, at, valid);
    if (!valid) {
      return false;
    }
  }
  return true;
}

bool is_blank(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    bool valid = false;
    const std::size_t length = next_sequence(text, at, valid);
    if (!valid || !is_white_space(decode(text.substr(at, length)))) {
      return false;
    }
    at += length;
  }
  return true;
}

}  // namespace velmar_core::text
