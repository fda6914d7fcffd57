#include "engine/core/text_strings.h"

#include <array>
#include <cstddef>

namespace pvx {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMark = 0xFEFF;
// What the decoders report for an undecodable sequence; it fails the validity check.
constexpr char32_t kUndecodable = 0xFFFFFFFF;

constexpr std::array<char16_t, 256> MakePDFDocEncoding() {
  std::array<char16_t, 256> table{};
  for (std::size_t code = 0; code < table.size(); ++code) table[code] = static_cast<char16_t>(code);
  table[0x16] = 0x0017;
  constexpr char16_t kFrom18[] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
  for (std::size_t i = 0; i < std::size(kFrom18); ++i) table[0x18 + i] = kFrom18[i];
  table[0x7F] = 0xFFFD;
  constexpr char16_t kFrom80[] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,
                                  0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,
                                  0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,
                                  0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E};
  for (std::size_t i = 0; i < std::size(kFrom80); ++i) table[0x80 + i] = kFrom80[i];
  table[0x9F] = 0xFFFD;
  table[0xA0] = 0x20AC;
  table[0xAD] = 0xFFFD;
  return table;
}

constexpr std::array<char16_t, 256> kPDFDocEncoding = MakePDFDocEncoding();

bool IsValidCodePoint(char32_t c) {
  if (c > 0x10FFFF) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c >= 0xFDD0 && c <= 0xFDEF) return false;
  return (c & 0xFFFE) != 0xFFFE;
}

// Applies the validity and mark rules to decoded code points and hands the result to an encoder.
template <class Encode>
class TCharWriter {
public:
  TCharWriter(TMarkHandling marks, Encode encode) : fEncode(encode) {
    if (marks == TMarkHandling::Write) {
      fEncode(kMark);
      fWritten = true;
    }
  }

  void operator()(char32_t c) {
    if (!IsValidCodePoint(c)) c = kReplacement;
    if (c == kMark && !fWritten) return;
    fEncode(c);
    fWritten = true;
  }

private:
  Encode fEncode;
  bool fWritten = false;
};

template <class PutUnit>
void EncodeUTF16(char32_t c, PutUnit putUnit) {
  if (c < 0x10000) {
    putUnit(static_cast<char16_t>(c));
    return;
  }
  c -= 0x10000;
  putUnit(static_cast<char16_t>(0xD800 + (c >> 10)));
  putUnit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

void EncodeUTF8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void AppendUnit(std::string& out, char16_t unit, TByteOrder order) {
  const char high = static_cast<char>(unit >> 8);
  const char low = static_cast<char>(unit & 0xFF);
  if (order == TByteOrder::BigEndian) {
    out.push_back(high);
    out.push_back(low);
  } else {
    out.push_back(low);
    out.push_back(high);
  }
}

template <class Put>
void DecodeUTF8(std::string_view source, Put& put) {
  const std::size_t n = source.size();
  auto byteAt = [source](std::size_t i) { return static_cast<std::uint8_t>(source[i]); };
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t lead = byteAt(i);
    if (lead < 0x80) {
      put(lead);
      ++i;
      continue;
    }
    if (lead < 0xC2 || lead > 0xF4) {
      put(kUndecodable);
      ++i;
      continue;
    }
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t remaining = n - i - 1;
    if (remaining < length - 1) {
      put(kUndecodable);
      i += (length == 4 && remaining == 2) ? 2 : 1;
      continue;
    }
    // The second byte's range excludes overlong forms, surrogates and values above U+10FFFF.
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    const std::uint8_t second = byteAt(i + 1);
    if (second < low || second > high) {
      put(kUndecodable);
      i += 2;
      continue;
    }
    char32_t c = ((lead & (0xFF >> (length + 1))) << 6) | (second & 0x3F);
    std::size_t used = 2;
    for (; used < length; ++used) {
      const std::uint8_t next = byteAt(i + used);
      if ((next & 0xC0) != 0x80) break;
      c = (c << 6) | (next & 0x3F);
    }
    if (used < length) {
      put(kUndecodable);
      i += used + 1;  // the byte that broke the sequence goes with it
      continue;
    }
    put(c);
    i += length;
  }
}

template <class UnitAt, class Put>
void DecodeUTF16(std::size_t count, UnitAt unitAt, Put& put) {
  std::size_t i = 0;
  while (i < count) {
    const char16_t unit = unitAt(i++);
    if (unit < 0xD800 || unit > 0xDBFF) {
      put(unit);  // a lone low surrogate fails the validity check
      continue;
    }
    if (i == count) {
      put(kUndecodable);
      continue;
    }
    const char16_t next = unitAt(i++);
    if (next >= 0xDC00 && next <= 0xDFFF)
      put(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (next - 0xDC00));
    else
      put(kUndecodable);
  }
}

template <class Put>
void DecodeUTF16Bytes(std::string_view source, TByteOrder order, Put& put) {
  auto unitAt = [source, order](std::size_t i) {
    const auto first = static_cast<std::uint8_t>(source[2 * i]);
    const auto second = 2 * i + 1 < source.size() ? static_cast<std::uint8_t>(source[2 * i + 1]) : 0;
    return order == TByteOrder::BigEndian ? static_cast<char16_t>((first << 8) | second)
                                          : static_cast<char16_t>((second << 8) | first);
  };
  DecodeUTF16((source.size() + 1) / 2, unitAt, put);
}

template <class Put>
void DecodeWide(std::u16string_view source, Put& put) {
  DecodeUTF16(source.size(), [source](std::size_t i) { return source[i]; }, put);
}

// Each Into... runs a decoder (a callable taking the writer) into one kind of target.
template <class Decode>
std::u16string IntoWide(TMarkHandling marks, Decode decode) {
  std::u16string out;
  TCharWriter writer(marks, [&out](char32_t c) { EncodeUTF16(c, [&out](char16_t unit) { out.push_back(unit); }); });
  decode(writer);
  return out;
}

template <class Decode>
std::string IntoUTF16Bytes(TByteOrder order, TMarkHandling marks, Decode decode) {
  std::string out;
  TCharWriter writer(marks, [&out, order](char32_t c) {
    EncodeUTF16(c, [&out, order](char16_t unit) { AppendUnit(out, unit, order); });
  });
  decode(writer);
  return out;
}

template <class Decode>
std::string IntoUTF8(TMarkHandling marks, Decode decode) {
  std::string out;
  TCharWriter writer(marks, [&out](char32_t c) { EncodeUTF8(c, out); });
  decode(writer);
  return out;
}

bool StartsWith(std::string_view bytes, char first, char second) {
  return bytes.size() >= 2 && bytes[0] == first && bytes[1] == second;
}

std::u16string UTF16BEToWide(std::string_view bytes) {
  return IntoWide(TMarkHandling::DropLeading,
                  [bytes](auto& put) { DecodeUTF16Bytes(bytes, TByteOrder::BigEndian, put); });
}

}  // namespace

char16_t PDFDocEncodingToUnicode(std::uint8_t code) { return kPDFDocEncoding[code]; }

int UnicodeToPDFDocCode(char16_t unit) {
  const auto low = static_cast<std::uint8_t>(unit & 0xFF);
  if (kPDFDocEncoding[low] == unit) return low;
  for (std::size_t code = 0; code < kPDFDocEncoding.size(); ++code)
    if (kPDFDocEncoding[code] == unit) return static_cast<int>(code);
  return -1;
}

std::string WideToPDFTextString(std::u16string_view text, bool forceUTF16) {
  const std::u16string plain = UnpackWideString(text);
  if (plain.empty()) return {};
  if (!forceUTF16) {
    std::string bytes;
    bytes.reserve(plain.size());
    for (char16_t unit : plain) {
      const int code = UnicodeToPDFDocCode(unit);
      if (code < 0) break;
      bytes.push_back(static_cast<char>(code));
    }
    // Bytes that begin like a byte-order mark would read back as UTF-16, so such a text goes as UTF-16.
    const bool looksLikeUTF16 = StartsWith(bytes, '\xFE', '\xFF') || StartsWith(bytes, '\xFF', '\xFE');
    if (bytes.size() == plain.size() && !looksLikeUTF16) return bytes;
  }
  return IntoUTF16Bytes(TByteOrder::BigEndian, TMarkHandling::Write, [&plain](auto& put) { DecodeWide(plain, put); });
}

std::u16string PDFTextStringToWide(std::string_view bytes) {
  if (StartsWith(bytes, '\xFE', '\xFF')) return UTF16BEToWide(bytes);
  std::u16string text;
  if (StartsWith(bytes, '\xFF', '\xFE')) {
    text.reserve((bytes.size() - 2) / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                           (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
    return text;
  }
  text.reserve(bytes.size());
  for (char byte : bytes) text.push_back(kPDFDocEncoding[static_cast<std::uint8_t>(byte)]);
  return text;
}

std::u16string Ascii7ToWide(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (char byte : bytes) {
    const auto value = static_cast<std::uint8_t>(byte);
    text.push_back(value < 127 ? value : static_cast<char16_t>(kReplacement));
  }
  return text;
}

std::u16string UTF8ToWide(std::string_view bytes) {
  return IntoWide(TMarkHandling::DropLeading, [bytes](auto& put) { DecodeUTF8(bytes, put); });
}

std::u16string UTF8OrUTF16BEToWide(std::string_view bytes) {
  return StartsWith(bytes, '\xFE', '\xFF') ? UTF16BEToWide(bytes) : UTF8ToWide(bytes);
}

std::string WideToUTF8(std::u16string_view text) {
  const std::u16string plain = UnpackWideString(text);
  return IntoUTF8(TMarkHandling::DropLeading, [&plain](auto& put) { DecodeWide(plain, put); });
}

std::u16string UnpackWideString(std::u16string_view text) {
  if (text.size() >= 2 && (text[0] >> 8) == 0xE7 && (text[1] >> 8) == 0xF8) {
    const std::size_t length = (static_cast<std::size_t>(text[1] & 0xFF) << 8) | (text[0] & 0xFF);
    return std::u16string(text.substr(2, length));
  }
  return std::u16string(text);
}

std::string UTF8ToUTF16(std::string_view source, TByteOrder targetOrder, TMarkHandling marks) {
  return IntoUTF16Bytes(targetOrder, marks, [source](auto& put) { DecodeUTF8(source, put); });
}

std::string UTF16ToUTF16(std::string_view source, TByteOrder sourceOrder, TByteOrder targetOrder,
                         TMarkHandling marks) {
  return IntoUTF16Bytes(targetOrder, marks,
                        [source, sourceOrder](auto& put) { DecodeUTF16Bytes(source, sourceOrder, put); });
}

std::string UTF16ToUTF8(std::string_view source, TByteOrder sourceOrder, TMarkHandling marks) {
  return IntoUTF8(marks, [source, sourceOrder](auto& put) { DecodeUTF16Bytes(source, sourceOrder, put); });
}

}  // namespace pvx
