// PDF text strings (PDFDocEncoding or UTF-16BE behind FE FF) and the Unicode conversions between
// UTF-8, UTF-16 of either byte order and the engine's wide text (std::u16string in host order).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pvx {

// Byte order of UTF-16 data held in a byte string.
enum class TByteOrder : std::uint8_t { LittleEndian, BigEndian };

// What a converter does with the byte-order mark U+FEFF.
enum class TMarkHandling : std::uint8_t {
  DropLeading,  // a U+FEFF met while nothing has been written yet is not written
  Write,        // the target starts with U+FEFF; a mark at the start of the source follows as a second one
};

// The Unicode value of a PDFDocEncoding code (U+FFFD for the undefined codes).
char16_t PDFDocEncodingToUnicode(std::uint8_t code);
// The PDFDocEncoding code 0..255 of a UTF-16 unit, or -1 when it has none.
int UnicodeToPDFDocCode(char16_t unit);

// Text-string bytes: PDFDocEncoding when every character has a code and forceUTF16 is false,
// else FE FF followed by UTF-16BE.
std::string WideToPDFTextString(std::u16string_view text, bool forceUTF16 = false);
std::u16string PDFTextStringToWide(std::string_view bytes);

// One character per byte; bytes above 126 become U+FFFD.
std::u16string Ascii7ToWide(std::string_view bytes);
std::u16string UTF8ToWide(std::string_view bytes);
// UTF-16BE when the bytes begin with FE FF, else UTF-8.
std::u16string UTF8OrUTF16BEToWide(std::string_view bytes);
// Unpacks the text first; no byte-order mark is written.
std::string WideToUTF8(std::u16string_view text);

// A packed wide text (first unit 0xE7xx, second 0xF8xx, then a length taken from their low bytes)
// gives its content; any other text is returned unchanged.
std::u16string UnpackWideString(std::u16string_view text);

// The converters. UTF-16 data is a byte string in the stated order; an odd last byte is read as a
// unit padded with a zero byte. Every invalid or undecodable character is written as U+FFFD.
std::string UTF8ToUTF16(std::string_view source, TByteOrder targetOrder, TMarkHandling marks);
std::string UTF16ToUTF16(std::string_view source, TByteOrder sourceOrder, TByteOrder targetOrder,
                         TMarkHandling marks);
std::string UTF16ToUTF8(std::string_view source, TByteOrder sourceOrder, TMarkHandling marks);

}  // namespace pvx
