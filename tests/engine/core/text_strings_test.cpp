#include "engine/core/text_strings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pvx {
namespace {

// "FE FF 00 41" -> the bytes.
std::string FromHex(std::string_view hex) {
  std::string bytes;
  unsigned value = 0;
  int digits = 0;
  for (char c : hex) {
    if (c == ' ') continue;
    value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    if (++digits == 2) {
      bytes.push_back(static_cast<char>(value));
      value = 0;
      digits = 0;
    }
  }
  return bytes;
}

std::string ToHex(std::string_view bytes) {
  std::string hex;
  char buffer[4];
  for (char c : bytes) {
    std::snprintf(buffer, sizeof buffer, "%s%02X", hex.empty() ? "" : " ", static_cast<unsigned char>(c));
    hex += buffer;
  }
  return hex;
}

// Wide text as readable unit numbers for failure messages.
std::string Units(std::u16string_view text) {
  std::string out;
  char buffer[8];
  for (char16_t unit : text) {
    std::snprintf(buffer, sizeof buffer, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(unit));
    out += buffer;
  }
  return out;
}

TEST(PDFDocEncoding, TableAndReverseLookupAgree) {
  EXPECT_EQ(PDFDocEncodingToUnicode(0x41), u'A');
  EXPECT_EQ(PDFDocEncodingToUnicode(0x16), 0x0017);
  EXPECT_EQ(PDFDocEncodingToUnicode(0x18), 0x02D8);
  EXPECT_EQ(PDFDocEncodingToUnicode(0x1F), 0x02DC);
  EXPECT_EQ(PDFDocEncodingToUnicode(0x80), 0x2022);
  EXPECT_EQ(PDFDocEncodingToUnicode(0x9E), 0x017E);
  EXPECT_EQ(PDFDocEncodingToUnicode(0xA0), 0x20AC);
  EXPECT_EQ(PDFDocEncodingToUnicode(0xE9), 0x00E9);
  for (int code : {0x7F, 0x9F, 0xAD}) EXPECT_EQ(PDFDocEncodingToUnicode(static_cast<std::uint8_t>(code)), 0xFFFD);

  // Every defined code is found again from its character; 0x16 shares U+0017 with 0x17.
  for (int code = 0; code < 256; ++code) {
    const char16_t unit = PDFDocEncodingToUnicode(static_cast<std::uint8_t>(code));
    if (unit == 0xFFFD || code == 0x16) continue;
    EXPECT_EQ(UnicodeToPDFDocCode(unit), code) << "code " << code;
  }
  EXPECT_EQ(UnicodeToPDFDocCode(0x0017), 0x17);
  EXPECT_EQ(UnicodeToPDFDocCode(0xFFFD), 0x7F);
  EXPECT_EQ(UnicodeToPDFDocCode(0x0016), -1);  // its code holds another character
  EXPECT_EQ(UnicodeToPDFDocCode(0x0218), -1);  // the code of its low byte holds U+02D8
  EXPECT_EQ(UnicodeToPDFDocCode(0x4E2D), -1);
  EXPECT_EQ(UnicodeToPDFDocCode(0xD800), -1);
}

struct TWideToTextCase {
  std::u16string text;
  bool force;
  const char* bytes;
};

TEST(WideToPDFTextString, ChoosesPDFDocEncodingOrUTF16BE) {
  const std::u16string packed = {0xE702, 0xF800, u'H', u'i', u'!'};
  const TWideToTextCase cases[] = {
      {u"Hello", false, "48 65 6C 6C 6F"},
      {u"Hello", true, "FE FF 00 48 00 65 00 6C 00 6C 00 6F"},
      {u"\u20AC", false, "A0"},
      {u"a\u2022\u00E9", false, "61 80 E9"},
      {u"\u4E2D", false, "FE FF 4E 2D"},
      {u"ab\u4E2D", false, "FE FF 00 61 00 62 4E 2D"},
      {u"", false, ""},
      {u"", true, ""},
      {packed, false, "48 69"},
      {u"\U0001F600", false, "FE FF D8 3D DE 00"},
      {std::u16string(1, 0xD800), false, "FE FF FF FD"},
      {u"\uFEFFA", false, "FE FF FE FF 00 41"},
      // PDFDocEncoding bytes that would begin like a byte-order mark are written as UTF-16.
      {u"\u00FE\u00FF", false, "FE FF 00 FE 00 FF"},
      {u"\u00FF\u00FEx", false, "FE FF 00 FF 00 FE 00 78"},
      {u"\u00FE", false, "FE"},
      {u"x\u00FE\u00FF", false, "78 FE FF"},
  };
  for (const TWideToTextCase& c : cases)
    EXPECT_EQ(ToHex(WideToPDFTextString(c.text, c.force)), c.bytes) << Units(c.text) << " force " << c.force;
}

struct TBytesToWideCase {
  const char* bytes;
  std::u16string text;
};

TEST(PDFTextStringToWide, ReadsEachForm) {
  const TBytesToWideCase cases[] = {
      {"FE FF 00 41", u"A"},
      {"FE FF", u""},
      {"FE FF 00 41 42", u"A\u4200"},  // an odd last byte is padded with zero
      {"FE FF D8 3D DE 00", u"\U0001F600"},
      {"FE FF D8 00", u"\uFFFD"},
      {"FE FF FE FF 00 41", u"A"},
      {"FF FE 41 00", u"A"},
      {"FF FE 41 00 42", u"A"},  // the odd byte is dropped
      {"FF FE", u""},
      {"80 AD", u"\u2022\uFFFD"},
      {"48 69 A0", u"Hi\u20AC"},
      {"FE", u"\u00FE"},
      {"", u""},
  };
  for (const TBytesToWideCase& c : cases)
    EXPECT_EQ(Units(PDFTextStringToWide(FromHex(c.bytes))), Units(c.text)) << c.bytes;
  // Little-endian text strings are taken as they stand, lone surrogates included.
  EXPECT_EQ(PDFTextStringToWide(FromHex("FF FE 00 D8")), std::u16string(1, 0xD800));
}

TEST(PDFTextString, RoundTripsTexts) {
  const std::u16string texts[] = {
      u"Plain title",      u"caf\u00E9 \u20AC5", u"\u4E2D\u6587",       u"\U0001F600 smile", u"\u00FE\u00FF",
      u"\u00FF\u00FE",     u"tab\tand\nnewline", u"\u2022 \u2014 \u201C", u"\u0017",
  };
  for (const std::u16string& text : texts) {
    EXPECT_EQ(Units(PDFTextStringToWide(WideToPDFTextString(text))), Units(text));
    EXPECT_EQ(Units(PDFTextStringToWide(WideToPDFTextString(text, true))), Units(text));
  }
}

TEST(UTF8ToWide, DecodesAndReplacesInvalidSequences) {
  const TBytesToWideCase cases[] = {
      {"41", u"A"},
      {"EF BB BF 41", u"A"},
      {"EF BB BF EF BB BF 41", u"A"},  // every mark before the first character is dropped
      {"41 EF BB BF", u"A\uFEFF"},
      {"C3 A9", u"\u00E9"},
      {"E2 82 AC", u"\u20AC"},
      {"F0 9F 98 80", u"\U0001F600"},
      {"F4 8F BF BD", u"\U0010FFFD"},
      {"C3 41", u"\uFFFD"},  // the byte after a broken lead goes with it
      {"C3", u"\uFFFD"},
      {"80 41", u"\uFFFDA"},
      {"C0 AF", u"\uFFFD\uFFFD"},
      {"ED A0 80", u"\uFFFD\uFFFD"},
      {"E0 80 80", u"\uFFFD\uFFFD"},
      {"E0 A0", u"\uFFFD\uFFFD"},
      {"E2 82 41 42", u"\uFFFDB"},
      {"F0 9F 98", u"\uFFFD\uFFFD"},  // two bytes remain: lead and next go together
      {"F0 9F", u"\uFFFD\uFFFD"},
      {"F0 8F BF BF", u"\uFFFD\uFFFD\uFFFD"},
      {"F4 90 80 80", u"\uFFFD\uFFFD\uFFFD"},
      {"F0 9F 98 41 42", u"\uFFFDB"},
      {"F5 41", u"\uFFFDA"},
      {"FF", u"\uFFFD"},
      {"EF B7 90", u"\uFFFD"},  // U+FDD0, a noncharacter
      {"EF BF BE", u"\uFFFD"},
      {"F0 9F BF BF", u"\uFFFD"},  // U+1FFFF
      {"EF BF BD", u"\uFFFD"},
      {"", u""},
  };
  for (const TBytesToWideCase& c : cases) EXPECT_EQ(Units(UTF8ToWide(FromHex(c.bytes))), Units(c.text)) << c.bytes;
}

TEST(UTF8OrUTF16BEToWide, PicksByLeadingMark) {
  const TBytesToWideCase cases[] = {
      {"FE FF 00 41 00 42", u"AB"},
      {"FE FF D8 00", u"\uFFFD"},
      {"41 42", u"AB"},
      {"EF BB BF C3 A9", u"\u00E9"},
      {"FE", u"\uFFFD"},
      {"FF FE 41", u"\uFFFD\uFFFDA"},
  };
  for (const TBytesToWideCase& c : cases)
    EXPECT_EQ(Units(UTF8OrUTF16BEToWide(FromHex(c.bytes))), Units(c.text)) << c.bytes;
}

TEST(WideToUTF8, EncodesAndReplacesInvalidUnits) {
  const TWideToTextCase cases[] = {
      {u"A", false, "41"},
      {u"\u00E9", false, "C3 A9"},
      {u"\u20AC", false, "E2 82 AC"},
      {u"\U0001F600", false, "F0 9F 98 80"},
      {std::u16string(1, 0xD800), false, "EF BF BD"},
      {std::u16string(1, 0xDC00), false, "EF BF BD"},
      {std::u16string{0xD800, u'A'}, false, "EF BF BD"},  // a broken pair is one invalid character
      {std::u16string{u'A', 0xD83D}, false, "41 EF BF BD"},
      {u"\uFEFFA\uFEFF", false, "41 EF BB BF"},
      {u"\uFFFF", false, "EF BF BD"},
      {std::u16string{0xE701, 0xF800, u'Z', u'Q'}, false, "5A"},
      {u"", false, ""},
  };
  for (const TWideToTextCase& c : cases) EXPECT_EQ(ToHex(WideToUTF8(c.text)), c.bytes) << Units(c.text);
}

TEST(WideToUTF8, RoundTripsEveryValidCodePoint) {
  std::u16string text;
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    const bool valid = (c < 0xD800 || c > 0xDFFF) && (c < 0xFDD0 || c > 0xFDEF) && (c & 0xFFFE) != 0xFFFE;
    if (!valid || c == 0xFEFF) continue;
    if (c < 0x10000) {
      text.push_back(static_cast<char16_t>(c));
    } else {
      text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  const std::string utf8 = WideToUTF8(text);
  EXPECT_TRUE(UTF8ToWide(utf8) == text);
  // Each code point costs one to four bytes by its range: a length check catches wrong forms.
  std::size_t expected = 0x7F + (0x800 - 0x80) * 2 + (0x10000 - 0x800 - 0x800 - 32 - 2 - 1) * 3 +
                         (0x110000 - 0x10000 - 16 * 2) * 4;
  EXPECT_EQ(utf8.size(), expected);
}

TEST(Ascii7ToWide, KeepsSevenBitBytes) {
  const std::u16string_view expected(u"\0A~\uFFFD\uFFFD\uFFFD", 6);
  EXPECT_EQ(Units(Ascii7ToWide(FromHex("00 41 7E 7F 80 FF"))), Units(expected));
  EXPECT_EQ(Ascii7ToWide(""), u"");
}

TEST(UnpackWideString, TakesTheCountedContent) {
  struct TCase {
    std::u16string text;
    std::u16string content;
  };
  const TCase cases[] = {
      {{0xE703, 0xF800, u'a', u'b', u'c', u'd'}, u"abc"},
      {{0xE700, 0xF801, u'x'}, u"x"},  // length 256, fewer units present
      {{0xE700, 0xF800, u'x'}, u""},
      {{0xE702, 0xF800}, u""},
      {{0xE702, 0xF900, u'a'}, {0xE702, 0xF900, u'a'}},
      {{0xE602, 0xF800, u'a'}, {0xE602, 0xF800, u'a'}},
      {{0xE702}, {0xE702}},
      {u"plain", u"plain"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Units(UnpackWideString(c.text)), Units(c.content)) << Units(c.text);
}

TEST(UnicodeConverters, HonourByteOrderAndMarkOptions) {
  using enum TByteOrder;
  using enum TMarkHandling;
  EXPECT_EQ(ToHex(UTF8ToUTF16(FromHex("41 C3 A9"), BigEndian, DropLeading)), "00 41 00 E9");
  EXPECT_EQ(ToHex(UTF8ToUTF16(FromHex("41 C3 A9"), LittleEndian, DropLeading)), "41 00 E9 00");
  EXPECT_EQ(ToHex(UTF8ToUTF16(FromHex("41"), BigEndian, Write)), "FE FF 00 41");
  EXPECT_EQ(ToHex(UTF8ToUTF16(FromHex("41"), LittleEndian, Write)), "FF FE 41 00");
  EXPECT_EQ(ToHex(UTF8ToUTF16(FromHex("EF BB BF 41"), BigEndian, Write)), "FE FF FE FF 00 41");
  EXPECT_EQ(ToHex(UTF8ToUTF16(FromHex("EF BB BF 41"), BigEndian, DropLeading)), "00 41");
  EXPECT_EQ(ToHex(UTF8ToUTF16("", BigEndian, Write)), "FE FF");
  EXPECT_EQ(ToHex(UTF8ToUTF16(FromHex("F0 9F 98 80"), LittleEndian, DropLeading)), "3D D8 00 DE");

  EXPECT_EQ(ToHex(UTF16ToUTF16(FromHex("41 00 3D D8 00 DE"), LittleEndian, BigEndian, DropLeading)),
            "00 41 D8 3D DE 00");
  EXPECT_EQ(ToHex(UTF16ToUTF16(FromHex("00 41 D8 3D DE 00"), BigEndian, LittleEndian, Write)),
            "FF FE 41 00 3D D8 00 DE");
  EXPECT_EQ(ToHex(UTF16ToUTF16(FromHex("FF FE 41 00"), LittleEndian, LittleEndian, DropLeading)), "41 00");
  EXPECT_EQ(ToHex(UTF16ToUTF16(FromHex("00 DC 41 00"), LittleEndian, LittleEndian, DropLeading)), "FD FF 41 00");
  EXPECT_EQ(ToHex(UTF16ToUTF16(FromHex("00 D8"), LittleEndian, BigEndian, DropLeading)), "FF FD");
  EXPECT_EQ(ToHex(UTF16ToUTF16(FromHex("41"), LittleEndian, BigEndian, DropLeading)), "00 41");

  EXPECT_EQ(ToHex(UTF16ToUTF8(FromHex("00 E9"), BigEndian, DropLeading)), "C3 A9");
  EXPECT_EQ(ToHex(UTF16ToUTF8(FromHex("E9 00"), LittleEndian, Write)), "EF BB BF C3 A9");
  EXPECT_EQ(ToHex(UTF16ToUTF8(FromHex("FE FF 00 41"), BigEndian, DropLeading)), "41");
  EXPECT_EQ(ToHex(UTF16ToUTF8(FromHex("D8 3D 00 41"), BigEndian, DropLeading)), "EF BF BD");
}

}  // namespace
}  // namespace pvx
