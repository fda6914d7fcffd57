// Small Type 1 and CFF font programs made inside tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/pdf_structure.h"

namespace pvx::test {

// ---- Type 1 --------------------------------------------------------------------------------------------

// The Type 1 cipher, the other way round: plain bytes after lead random bytes, enciphered.
inline std::string Type1Encrypt(const std::string& plain, std::uint16_t key, std::size_t leadBytes) {
  std::string cipher;
  std::uint16_t r = key;
  const std::string bytes = std::string(leadBytes, 'x') + plain;
  for (const char p : bytes) {
    const auto c = static_cast<std::uint8_t>(static_cast<std::uint8_t>(p) ^ (r >> 8));
    r = static_cast<std::uint16_t>((c + r) * 52845u + 22719u);
    cipher += static_cast<char>(c);
  }
  return cipher;
}

// Charstring bytes: numbers in their shortest Type 1 form, operators by code (escaped ones as 1200 + code).
inline std::string T1(std::initializer_list<std::int32_t> numbers) {
  std::string bytes;
  for (const std::int32_t v : numbers) {
    if (v >= -107 && v <= 107) {
      bytes += static_cast<char>(v + 139);
    } else if (v >= 108 && v <= 1131) {
      bytes += static_cast<char>((v - 108) / 256 + 247);
      bytes += static_cast<char>((v - 108) % 256);
    } else if (v <= -108 && v >= -1131) {
      bytes += static_cast<char>((-v - 108) / 256 + 251);
      bytes += static_cast<char>((-v - 108) % 256);
    } else {
      bytes += static_cast<char>(255);
      for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(static_cast<std::uint32_t>(v) >> shift);
    }
  }
  return bytes;
}
inline std::string Op(std::int32_t code) {
  return code >= 1200 ? std::string{'\x0c', static_cast<char>(code - 1200)} : std::string(1, static_cast<char>(code));
}

struct TType1Glyph {
  std::string Name;
  std::string CharString;  // plain
};

// A FontFile program: clear text, then the private part enciphered with the eexec key, then the trailer.
struct TType1Program {
  std::string ClearText;
  std::string Private;  // plain; written after 4 lead bytes
  std::string Trailer = std::string(512, '0') + "\ncleartomark\n";

  std::string Encrypted() const { return Type1Encrypt(Private, 55665, 4); }
  std::string Bytes() const { return ClearText + Encrypted() + Trailer; }
};

// The private part of a font with the given procedure names, lenIV, Subrs and glyphs (charstrings enciphered
// with lenIV lead bytes unless lenIV is -1).
inline std::string Type1Private(const std::vector<std::string>& subrs, const std::vector<TType1Glyph>& glyphs,
                                std::int32_t lenIV = 4, const std::string& rd = "RD", const std::string& nd = "ND",
                                const std::string& np = "NP", bool writeLenIV = false) {
  const auto encipher = [&](const std::string& plain) {
    return lenIV < 0 ? plain : Type1Encrypt(plain, 4330, static_cast<std::size_t>(lenIV));
  };
  std::string text = "dup /Private 8 dict dup begin\n";
  text += "/" + rd + " {string currentfile exch readstring pop} executeonly def\n";
  text += "/" + nd + " {noaccess def} executeonly def\n";
  text += "/" + np + " {noaccess put} executeonly def\n";
  if (writeLenIV) text += "/lenIV " + std::to_string(lenIV) + " def\n";
  text += "/BlueValues [-15 0 655 670] def\n";
  text += "/Subrs " + std::to_string(subrs.size()) + " array\n";
  for (std::size_t i = 0; i < subrs.size(); ++i) {
    const std::string bytes = encipher(subrs[i]);
    text += "dup " + std::to_string(i) + " " + std::to_string(bytes.size()) + " " + rd + " " + bytes + " " + np + "\n";
  }
  text += nd + "\n2 index /CharStrings " + std::to_string(glyphs.size()) + " dict dup begin\n";
  for (const TType1Glyph& glyph : glyphs) {
    const std::string bytes = encipher(glyph.CharString);
    text += "/" + glyph.Name + " " + std::to_string(bytes.size()) + " " + rd + " " + bytes + " " + nd + "\n";
  }
  text += "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\nmark currentfile closefile\n";
  return text;
}

inline std::string Type1ClearText(const std::string& encoding = "StandardEncoding",
                                  const std::string& fontMatrix = "0.001 0 0 0.001 0 0") {
  return "%!PS-AdobeFont-1.0: Test 001.000\n11 dict begin\n/FontInfo 2 dict dup begin\n/Notice (Made (for) tests) "
         "readonly def\nend readonly def\n/FontName /Test def\n/Encoding " +
         encoding +
         " def\n/PaintType 0 def\n/FontType 1 def\n/FontMatrix [" +
         fontMatrix + "] readonly def\n/FontBBox {-10 -20 1000 900} readonly def\ncurrentdict end\ncurrentfile eexec\n";
}

// A PFB segment: 0x80, the kind (1 text, 2 binary, 3 end), the declared length (little-endian) and the bytes.
inline std::string PFBSegment(int kind, const std::string& bytes, std::uint32_t declared) {
  std::string header = {'\x80', static_cast<char>(kind)};
  for (int i = 0; i < 4; ++i) header += static_cast<char>((declared >> (8 * i)) & 0xFF);
  return header + bytes;
}

inline std::string PFBSegment(int kind, const std::string& bytes) {
  return PFBSegment(kind, bytes, static_cast<std::uint32_t>(bytes.size()));
}

// The bytes as hexadecimal digits, with a line end after every lineBytes bytes (0: one line).
inline std::string HexDigits(const std::string& bytes, std::size_t lineBytes = 0) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    hex += kDigits[static_cast<unsigned char>(bytes[i]) >> 4];
    hex += kDigits[static_cast<unsigned char>(bytes[i]) & 15];
    if (lineBytes > 0 && i % lineBytes == lineBytes - 1) hex += "\r\n";
  }
  return hex;
}

// A FontFile stream in structure with Length1, Length2 and Length3 of the program's parts.
inline TPDFStream* FontFileStream(TPDFStructure& structure, const TType1Program& program) {
  TPDFDictionary* dictionary = structure.NewDictionary();
  dictionary->SetValue("Length1", structure.NewNumeric(static_cast<double>(program.ClearText.size())));
  dictionary->SetValue("Length2", structure.NewNumeric(static_cast<double>(program.Encrypted().size())));
  dictionary->SetValue("Length3", structure.NewNumeric(static_cast<double>(program.Trailer.size())));
  return structure.NewStreamFrom(program.Bytes(), dictionary);
}

// ---- CFF -------------------------------------------------------------------------------------------------

// Type 2 charstring numbers: small forms, 28 for 16-bit values, 255 for 16.16 values that are not integers.
inline std::string T2Number(double v) {
  if (v == std::floor(v) && v >= -107 && v <= 107) return std::string(1, static_cast<char>(static_cast<int>(v) + 139));
  if (v == std::floor(v) && v >= -32768 && v <= 32767) {
    const auto i = static_cast<std::int16_t>(v);
    return std::string{'\x1c', static_cast<char>(static_cast<std::uint16_t>(i) >> 8), static_cast<char>(i & 0xFF)};
  }
  const auto fixed = static_cast<std::int32_t>(std::lround(v * 65536));
  std::string bytes(1, '\xff');
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(static_cast<std::uint32_t>(fixed) >> shift);
  return bytes;
}
inline std::string T2(std::initializer_list<double> numbers) {
  std::string bytes;
  for (const double v : numbers) bytes += T2Number(v);
  return bytes;
}

// DICT operands: 32-bit integers (five bytes, so that offsets never change a DICT's size) and reals.
inline std::string DictInt(std::int32_t v) {
  std::string bytes(1, '\x1d');
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(static_cast<std::uint32_t>(v) >> shift);
  return bytes;
}
// A real from its nibble text ("0.0005", "5E-4", "-1.5").
inline std::string DictReal(const std::string& text) {
  std::vector<std::uint8_t> nibbles;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') nibbles.push_back(static_cast<std::uint8_t>(c - '0'));
    if (c == '.') nibbles.push_back(0xA);
    if (c == '-') nibbles.push_back(0xE);
    if (c == 'E') {
      if (i + 1 < text.size() && text[i + 1] == '-') {
        nibbles.push_back(0xC);
        ++i;
      } else {
        nibbles.push_back(0xB);
      }
    }
  }
  nibbles.push_back(0xF);
  if (nibbles.size() % 2 == 1) nibbles.push_back(0xF);
  std::string bytes(1, '\x1e');
  for (std::size_t i = 0; i < nibbles.size(); i += 2) bytes += static_cast<char>(nibbles[i] << 4 | nibbles[i + 1]);
  return bytes;
}

inline std::string CFFIndex(const std::vector<std::string>& items) {
  std::string bytes;
  const auto card = [&](std::uint32_t v, int size) {
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) bytes += static_cast<char>(v >> shift);
  };
  card(static_cast<std::uint32_t>(items.size()), 2);
  if (items.empty()) return bytes;
  bytes += '\x04';
  std::uint32_t offset = 1;
  card(offset, 4);
  for (const std::string& item : items) card(offset += static_cast<std::uint32_t>(item.size()), 4);
  for (const std::string& item : items) bytes += item;
  return bytes;
}

// A one-font CFF program; the builder adds the offset operators to the DICTs it is given.
struct TCFFProgram {
  std::uint8_t HeaderSize = 4;
  std::string TopDict;  // entries other than offsets
  std::vector<std::string> Strings;
  std::vector<std::string> GlobalSubrs;
  std::vector<std::string> CharStrings;
  std::optional<std::int32_t> PredefinedCharset;  // written as the charset value when set
  std::string Charset;                            // data of a charset in the file, when not empty
  std::optional<std::int32_t> PredefinedEncoding;
  std::string Encoding;
  std::string PrivateDict;  // entries other than Subrs
  std::vector<std::string> LocalSubrs;
  // CID-keyed: written when FontDictSubrs is not empty (the Top DICT should carry ROS).
  std::string FDSelect;
  std::vector<std::vector<std::string>> FontDictSubrs;
  // Entries other than Private written into every font dict (a FontMatrix).
  std::string FontDictEntries;

  std::string Bytes() const {
    // Every offset is a five-byte integer, so sizes are known before offsets are.
    const auto privateBlock = [](const std::string& entries, const std::vector<std::string>& subrs) {
      std::string dict = entries;
      if (!subrs.empty()) dict += DictInt(static_cast<std::int32_t>(entries.size() + 6)) + "\x13";
      return std::make_pair(dict, subrs.empty() ? std::string() : CFFIndex(subrs));
    };
    const bool cid = !FontDictSubrs.empty();
    const auto topDict = [&](std::int32_t charStrings, std::int32_t charset, std::int32_t encoding,
                             std::int32_t fdSelect, std::int32_t fdArray, std::int32_t privateSize,
                             std::int32_t privateOffset) {
      std::string dict = TopDict + DictInt(charStrings) + "\x11";
      if (PredefinedCharset) dict += DictInt(*PredefinedCharset) + "\x0f";
      if (!Charset.empty()) dict += DictInt(charset) + "\x0f";
      if (PredefinedEncoding) dict += DictInt(*PredefinedEncoding) + "\x10";
      if (!Encoding.empty()) dict += DictInt(encoding) + "\x10";
      if (cid) dict += DictInt(fdSelect) + "\x0c\x25" + DictInt(fdArray) + "\x0c\x24";
      dict += DictInt(privateSize) + DictInt(privateOffset) + "\x12";
      return dict;
    };
    const std::string header{'\x01', '\x00', static_cast<char>(HeaderSize), '\x04'};
    const std::string names = CFFIndex({"Test"});
    const std::string strings = CFFIndex(Strings);
    const std::string globals = CFFIndex(GlobalSubrs);
    const std::string charStrings = CFFIndex(CharStrings);
    const auto [privateDict, localSubrs] = privateBlock(PrivateDict, LocalSubrs);
    std::vector<std::pair<std::string, std::string>> fontPrivates;
    for (const auto& subrs : FontDictSubrs) fontPrivates.push_back(privateBlock("", subrs));
    const std::size_t topSize = CFFIndex({topDict(0, 0, 0, 0, 0, 0, 0)}).size();

    std::int32_t at = static_cast<std::int32_t>(HeaderSize + names.size() + topSize + strings.size() + globals.size());
    const std::int32_t charStringsAt = at;
    at += static_cast<std::int32_t>(charStrings.size());
    const std::int32_t charsetAt = at;
    at += static_cast<std::int32_t>(Charset.size());
    const std::int32_t encodingAt = at;
    at += static_cast<std::int32_t>(Encoding.size());
    const std::int32_t fdSelectAt = at;
    at += static_cast<std::int32_t>(FDSelect.size());
    // The font dicts' INDEX has the same size whatever offsets its dicts hold; their Private DICTs follow it.
    const std::int32_t fdArrayAt = at;
    if (cid) {
      const std::string placeholder = FontDictEntries + DictInt(0) + DictInt(0) + "\x12";
      at += static_cast<std::int32_t>(CFFIndex(std::vector<std::string>(fontPrivates.size(), placeholder)).size());
    }
    std::vector<std::string> fontDicts;
    std::string fontPrivateBytes;
    for (const auto& [dict, subrs] : fontPrivates) {
      fontDicts.push_back(FontDictEntries + DictInt(static_cast<std::int32_t>(dict.size())) + DictInt(at) + "\x12");
      fontPrivateBytes += dict + subrs;
      at += static_cast<std::int32_t>(dict.size() + subrs.size());
    }
    const std::int32_t privateAt = at;

    std::string bytes = header + std::string(HeaderSize > 4 ? HeaderSize - 4 : 0, '\0') + names;
    bytes += CFFIndex({topDict(charStringsAt, charsetAt, encodingAt, fdSelectAt, fdArrayAt,
                               static_cast<std::int32_t>(privateDict.size()), privateAt)});
    bytes += strings + globals + charStrings + Charset + Encoding + FDSelect;
    if (cid) bytes += CFFIndex(fontDicts) + fontPrivateBytes;
    return bytes + privateDict + localSubrs;
  }
};

}  // namespace pvx::test
