/*
 * Turns raw bytes from files into UTF-8 for the markup readers. ValidSequence is the one strict
 * check behind validation, prefix measuring and sanitizing. The Windows-1252 and UTF-16 paths
 * decode units themselves and pass each code point to detail::AppendCodePoint, which writes its
 * UTF-8 bytes.
 */
#include "markup/encoding.h"

#include <array>
#include <cstdint>

#include "markup/reader_internal.h"

namespace tallyvane::markup {

namespace {

// Length of the well-formed UTF-8 sequence at `pos`, or 0.
std::size_t ValidSequence(std::string_view bytes, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // The lead byte fixes the length and narrows the range allowed for the second byte. After E0, a
  // second byte below A0 would be overlong; after ED, one above 9F would be a surrogate. So E0 80
  // 80 is rejected while E0 A0 80 is accepted. Continuation bytes, C0, C1 and F5 upward cannot
  // start a sequence.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input counts as malformed. Only the second byte has a
  // narrowed range; any later ones are plain continuation bytes.
  if (bytes.size() - pos < length) return 0;
  if (byte(pos + 1) < low || byte(pos + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 0;
  }
  return length;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned ones.
constexpr std::array<uint16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

std::size_t ValidUtf8Prefix(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const std::size_t length = ValidSequence(bytes, pos);
    if (length == 0) return pos;
    pos += length;
  }
  return pos;
}

bool IsValidUtf8(std::string_view bytes) { return ValidUtf8Prefix(bytes) == bytes.size(); }

void AppendSanitizedUtf8(std::string& out, std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Copy runs of well-formed text in one go.
    const std::size_t start = pos;
    while (pos < bytes.size()) {
      const std::size_t length = ValidSequence(bytes, pos);
      if (length == 0) break;
      pos += length;
    }
    out.append(bytes.substr(start, pos - start));
    // A malformed byte gets one replacement and is skipped alone, so the next byte is tried as a
    // new lead: C3 followed by 41 yields the replacement, then A.
    if (pos < bytes.size()) {
      out += kReplacement;
      ++pos;
    }
  }
}

void AppendWindows1252(std::string& out, std::string_view bytes) {
  for (char b : bytes) {
    const auto c = static_cast<unsigned char>(b);
    if (c < 0x80) {
      out.push_back(b);
    } else if (c < 0xA0) {
      const uint16_t code = kWindows1252High[c - 0x80];
      if (code == 0) {
        out += kReplacement;
      } else {
        detail::AppendCodePoint(out, code);
      }
    } else {
      // Bytes from A0 upward are decoded as the code point of the same value.
      detail::AppendCodePoint(out, c);
    }
  }
}

void AppendUtf16(std::string& out, std::string_view bytes, bool bigEndian) {
  const auto unit = [&](std::size_t i) -> uint32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (uint32_t{a} << 8) | b : (uint32_t{b} << 8) | a;
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const uint32_t u = unit(i);
    // A high surrogate is joined with a following low surrogate into one code point: D83D then
    // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const uint32_t next = unit(i + 2);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        detail::AppendCodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
        i += 2;
        continue;
      }
    }
    if (u == 0) {
      out.push_back('\0');  // AppendCodePoint would turn it into U+FFFD
    } else {
      detail::AppendCodePoint(out, u);  // lone surrogates become U+FFFD there
    }
  }
  // The loop stops before an odd last byte, which becomes one replacement.
  if (i < bytes.size()) out += kReplacement;
}

}  // namespace tallyvane::markup
