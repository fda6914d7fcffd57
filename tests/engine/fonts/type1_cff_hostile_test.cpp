// Hostile Type 1 and CFF programs: truncated and mutated real fonts, structures whose counts and offsets point
// anywhere, and structures that would make the readers repeat work without end. Nothing may crash, hang or
// raise; what cannot be read simply draws nothing.
#include <gtest/gtest.h>

#include "engine/core/pdf_document.h"
#include "engine/fonts/type1_cff_outliner.h"
#include "tests/engine/fonts/truetype_test_support.h"
#include "tests/engine/fonts/type1_cff_test_support.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::DictInt;
using test::T2;

// Draws every glyph by name and by index, and keys that name nothing; returns how many draws found a glyph.
int DrawEverything(TPDFType1Decoder& decoder) {
  test::TRecordingCanvas canvas;
  int found = 0;
  const std::vector<std::string> names = decoder.GlyphNames();
  for (const std::string& name : names) found += decoder.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, 0, 0, name);
  for (std::size_t i = 0; i <= names.size(); ++i)
    found += decoder.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, 0, 0, "GID:" + std::to_string(i));
  for (const char* key : {"", "GID:", "GID:-5", "GID:4294967296", "CID:x", "A"})
    decoder.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, 0, 0, key);
  return found;
}

// A Type 1 program read the loader's way, the stream declaring the lengths of the whole program.
void ReadType1(TPDFType1Decoder& decoder, const std::string& data, std::size_t length1, std::size_t length2) {
  TPDFStructure structure;
  TPDFDictionary* dictionary = structure.NewDictionary();
  dictionary->SetValue("Length1", structure.NewNumeric(static_cast<double>(length1)));
  dictionary->SetValue("Length2", structure.NewNumeric(static_cast<double>(length2)));
  decoder.SplitFontFile(*dictionary, data);
  decoder.ParseFontProgram();
  decoder.ReadPrivateDict();
}

struct TEmbeddedProgram {
  std::string Data;
  std::size_t Length1 = 0;
  std::size_t Length2 = 0;
};

// The first program of a kind embedded in a shared PDF file.
TEmbeddedProgram EmbeddedProgram(const std::string& file, std::string_view key) {
  TPDFDocument document;
  EXPECT_EQ(document.LoadFromString(test::ReadFileBytes(test::TestDataPath("pdf/" + file)), u""),
            TPDFDocument::kLoaded);
  for (std::int32_t number = 1; number < 5000; ++number) {
    TPDFIndObj* object = document.FindIndObj(number);
    const TPDFDictionary* descriptor = object ? pdf_cast<TPDFDictionary>(object->GetObject()) : nullptr;
    TPDFStream* stream = descriptor ? pdf_cast<TPDFStream>(LookupObject(descriptor->GetValue(key), nullptr)) : nullptr;
    if (!stream) continue;
    const auto length = [&](std::string_view name) {
      const TPDFNumeric* value = pdf_cast<TPDFNumeric>(LookupObject(stream->Dictionary()->GetValue(name), nullptr));
      return value ? static_cast<std::size_t>(value->GetInteger()) : 0;
    };
    return {stream->GetDecodedData(), length("Length1"), length("Length2")};
  }
  ADD_FAILURE() << "no " << key << " in " << file;
  return {};
}

// A small deterministic generator, so that a failure can be run again.
struct TRandom {
  std::uint32_t State;
  std::uint32_t Next(std::uint32_t bound) {
    State = State * 1664525u + 1013904223u;
    return (State >> 8) % bound;
  }
};

TEST(Type1CFFHostile, TruncatedProgramsDrawWhatTheyCan) {
  const TEmbeddedProgram type1 = EmbeddedProgram("tex-manual.pdf", "FontFile");
  const TEmbeddedProgram cff = EmbeddedProgram("gs-manpage.pdf", "FontFile3");
  for (int step = 0; step <= 40; ++step) {
    {
      const std::string cut = type1.Data.substr(0, type1.Data.size() * static_cast<std::size_t>(step) / 40);
      TPDFType1Decoder decoder;
      ReadType1(decoder, cut, type1.Length1, type1.Length2);
      DrawEverything(decoder);
    }
    {
      TMemoryStream stream(cff.Data.substr(0, cff.Data.size() * static_cast<std::size_t>(step) / 40));
      TPDFType1Decoder decoder;
      decoder.LoadCFF(stream);
      DrawEverything(decoder);
    }
  }
  // The whole program draws every glyph, by name and by index.
  TPDFType1Decoder whole;
  ReadType1(whole, type1.Data, type1.Length1, type1.Length2);
  EXPECT_GT(whole.GlyphNames().size(), 1u);
  EXPECT_EQ(DrawEverything(whole), static_cast<int>(2 * whole.GlyphNames().size()));
}

// The other forms producers store a program in (PFB segments, a hexadecimal eexec part, lengths of 0), cut
// anywhere, with segment lengths that run past the data and an odd number of hexadecimal digits.
TEST(Type1CFFHostile, ProgramsInOtherFormsCutAnywhere) {
  const TEmbeddedProgram type1 = EmbeddedProgram("tex-manual.pdf", "FontFile");
  const std::string clear = type1.Data.substr(0, type1.Length1);
  const std::string encrypted = type1.Data.substr(type1.Length1, type1.Length2);
  const std::string trailer = type1.Data.substr(type1.Length1 + type1.Length2);
  using test::PFBSegment;
  const std::string forms[] = {
      PFBSegment(1, clear) + PFBSegment(2, encrypted) + PFBSegment(1, trailer),
      PFBSegment(1, clear, 0xFFFFFFFF) + PFBSegment(2, encrypted),
      PFBSegment(2, encrypted, static_cast<std::uint32_t>(encrypted.size() / 2)) + PFBSegment(7, trailer, 3) + "\x80",
      clear + test::HexDigits(encrypted) + "7" + trailer,
      clear + encrypted,
  };
  for (const std::string& form : forms) {
    for (int step = 0; step <= 40; ++step) {
      const std::string cut = form.substr(0, form.size() * static_cast<std::size_t>(step) / 40);
      for (const std::size_t length1 : {std::size_t{0}, clear.size()}) {
        TPDFType1Decoder decoder;
        ReadType1(decoder, cut, length1, 0);
        DrawEverything(decoder);
      }
    }
  }
  // The whole PFB form draws every glyph, as the program stored plainly does.
  TPDFType1Decoder whole;
  ReadType1(whole, forms[0], 0, 0);
  EXPECT_GT(whole.GlyphNames().size(), 1u);
  EXPECT_EQ(DrawEverything(whole), static_cast<int>(2 * whole.GlyphNames().size()));
}

TEST(Type1CFFHostile, MutatedProgramsNeverCrash) {
  const TEmbeddedProgram type1 = EmbeddedProgram("tex-objstm.pdf", "FontFile");
  const TEmbeddedProgram cff = EmbeddedProgram("gs-manpage.pdf", "FontFile3");
  TRandom random{20240611};
  for (int mutant = 0; mutant < 150; ++mutant) {
    std::string bytes = cff.Data;
    for (int i = 0; i < 8; ++i)
      bytes[random.Next(static_cast<std::uint32_t>(bytes.size()))] = static_cast<char>(random.Next(256));
    TMemoryStream stream(bytes);
    TPDFType1Decoder decoder;
    decoder.LoadCFF(stream);
    DrawEverything(decoder);

    // Type 1: changes in the clear text, and in the private part deciphered, changed and enciphered again so
    // that the change reaches the tokenizer and the charstrings instead of garbling everything after it.
    std::string clear = type1.Data.substr(0, type1.Length1);
    std::string plain = TPDFType1Decoder::Decrypt(type1.Data.substr(type1.Length1, type1.Length2), 55665, 4);
    for (int i = 0; i < 4; ++i)
      clear[random.Next(static_cast<std::uint32_t>(clear.size()))] = static_cast<char>(random.Next(256));
    for (int i = 0; i < 8; ++i)
      plain[random.Next(static_cast<std::uint32_t>(plain.size()))] = static_cast<char>(random.Next(256));
    const std::string encrypted = test::Type1Encrypt(plain, 55665, 4);
    TPDFType1Decoder type1Decoder;
    ReadType1(type1Decoder, clear + encrypted, clear.size(), encrypted.size());
    DrawEverything(type1Decoder);
  }
}

// A CFF program from its parts, laid out in this order after the header: Name, Top DICT, String and Global
// Subr INDEXes, then the blocks; a block's offset is known from the sizes before it.
std::string RawCFF(const std::string& topDict, const std::vector<std::string>& blocks) {
  std::string bytes = std::string("\x01\x00\x04\x04", 4) + test::CFFIndex({"Hostile"}) + test::CFFIndex({topDict}) +
                      test::CFFIndex({}) + test::CFFIndex({});
  for (const std::string& block : blocks) bytes += block;
  return bytes;
}

// The offset at which the first block of RawCFF starts, for a Top DICT of the given size.
std::int32_t FirstBlockOffset(std::size_t topDictSize) {
  return static_cast<std::int32_t>(RawCFF(std::string(topDictSize, ' '), {}).size());
}

TEST(Type1CFFHostile, CountsAndOffsetsThatPointAnywhere) {
  const std::string charStrings = "\x11";
  const std::string privateOp = "\x12";
  const std::string glyphs = test::CFFIndex({T2({0, 0}) + "\x15\x0e", T2({1, 1}) + "\x15\x0e"});
  const auto withGlyphs = [&](const std::string& extraTop, const std::vector<std::string>& more) {
    const std::string top = DictInt(FirstBlockOffset(5 + 1 + extraTop.size())) + charStrings + extraTop;
    std::vector<std::string> blocks{glyphs};
    blocks.insert(blocks.end(), more.begin(), more.end());
    return RawCFF(top, blocks);
  };
  const std::string hugeIndex = std::string("\xff\xff\x04", 3) + std::string(4 * 65536, '\xff');
  const std::string fallingIndex =
      std::string("\x00\x03\x04\x00\x00\x00\x09\x00\x00\x00\x05\x00\x00\x00\x01", 15) + "abcdefgh";
  struct TCase {
    const char* Name;
    std::string Data;
  };
  const TCase cases[] = {
      {"empty", ""},
      {"only a header", std::string("\x01\x00\x04\x04", 4)},
      {"a header size of 255", std::string("\x01\x00\xff\x04", 4) + std::string(300, '\x01')},
      {"OTTO and nothing else", "OTTO"},
      {"an INDEX of 65535 items of 4 GB", RawCFF(DictInt(FirstBlockOffset(6)) + charStrings, {hugeIndex})},
      {"an INDEX whose offsets fall", RawCFF(DictInt(FirstBlockOffset(6)) + charStrings, {fallingIndex})},
      {"an INDEX with offset size 0",
       RawCFF(DictInt(FirstBlockOffset(6)) + charStrings, {std::string("\x00\x05\x00", 3)})},
      {"an INDEX with offset size 200",
       RawCFF(DictInt(FirstBlockOffset(6)) + charStrings, {std::string("\x00\x05\xc8", 3)})},
      {"CharStrings before the data", RawCFF(DictInt(-50) + charStrings, {})},
      {"CharStrings beyond the data", RawCFF(DictInt(1 << 30) + charStrings, {})},
      {"a charset beyond the data", withGlyphs(DictInt(1 << 30) + "\x0f", {})},
      {"a charset of ranges that never end",
       withGlyphs(DictInt(FirstBlockOffset(12) + static_cast<std::int32_t>(glyphs.size())) + "\x0f",
                  {std::string("\x02\x00\x01\xff\xff", 5)})},
      {"an encoding beyond the data", withGlyphs(DictInt(-7) + "\x10", {})},
      {"a Private DICT of 2 GB", withGlyphs(DictInt(0x7fffffff) + DictInt(0) + privateOp, {})},
      {"a Private DICT before the data", withGlyphs(DictInt(10) + DictInt(-100) + privateOp, {})},
      {"a Private DICT with a negative size", withGlyphs(DictInt(-10) + DictInt(0) + privateOp, {})},
      {"a Private DICT with one operand", withGlyphs(DictInt(10) + privateOp, {})},
      {"Subrs of the Private DICT beyond the data",
       withGlyphs(DictInt(6) + DictInt(FirstBlockOffset(17) + static_cast<std::int32_t>(glyphs.size())) + privateOp,
                  {DictInt(1 << 30) + "\x13"})},
      {"a real number that never ends", withGlyphs("\x1e" + std::string(5000, '\x12'), {})},
      {"DICT operands cut off", withGlyphs(std::string("\x1d\x00", 2), {})},
      {"many operands before an array", withGlyphs(
                                            [] {
                                              std::string operands;
                                              for (int i = 0; i < 20000; ++i) operands += "\x8c";
                                              return operands + "\x0c\x07";
                                            }(),
                                            {})},
      {"a CID font with FDSelect and FDArray beyond the data",
       withGlyphs(
           DictInt(0) + DictInt(0) + DictInt(0) + "\x0c\x1e" + DictInt(1 << 29) + "\x0c\x25" + DictInt(-3) + "\x0c\x24",
           {})},
  };
  for (const TCase& c : cases) {
    TMemoryStream stream(c.Data);
    TPDFType1Decoder decoder;
    decoder.LoadCFF(stream);
    DrawEverything(decoder);
    EXPECT_LE(decoder.GlyphNames().size(), 65535u) << c.Name;
  }
}

// A CID-keyed font whose glyph count, FDSelect and FDArray are given as raw blocks after the CharStrings INDEX.
std::string CIDFont(std::size_t glyphs, const std::string& fdSelect, const std::string& fdArray,
                    const std::vector<std::string>& after) {
  const std::string charStrings = test::CFFIndex(std::vector<std::string>(glyphs, std::string(1, '\x0e')));
  const auto top = [](std::int32_t charStringsAt, std::int32_t fdSelectAt, std::int32_t fdArrayAt) {
    return DictInt(0) + DictInt(0) + DictInt(0) + "\x0c\x1e" + DictInt(charStringsAt) + "\x11" + DictInt(fdSelectAt) +
           "\x0c\x25" + DictInt(fdArrayAt) + "\x0c\x24";
  };
  const std::int32_t charStringsAt = FirstBlockOffset(top(0, 0, 0).size());
  const auto fdSelectAt = static_cast<std::int32_t>(charStringsAt + charStrings.size());
  const auto fdArrayAt = static_cast<std::int32_t>(fdSelectAt + fdSelect.size());
  std::vector<std::string> blocks{charStrings, fdSelect, fdArray};
  blocks.insert(blocks.end(), after.begin(), after.end());
  return RawCFF(top(charStringsAt, fdSelectAt, fdArrayAt), blocks);
}

TEST(Type1CFFHostile, StructuresThatWouldRepeatWorkAreReadOnce) {
  {
    // FDSelect ranges that run back and forth over all 65535 glyphs.
    std::string fdSelect = std::string("\x03\x7f\xff\x00\x00", 5);
    for (int range = 0; range < 0x7fff; ++range)
      fdSelect += range % 2 == 0 ? std::string("\x01\xff\xff", 3) : std::string("\x00\x00\x00", 3);
    TMemoryStream stream(CIDFont(65535, fdSelect, test::CFFIndex({}), {}));
    TPDFType1Decoder decoder;
    decoder.LoadCFF(stream);
    ASSERT_EQ(decoder.FDSelect.size(), 65535u);
    EXPECT_EQ(decoder.FDSelect[0], 1);
    EXPECT_EQ(decoder.FDSelect[65534], 1);
  }
  {
    // Three thousand font dicts that share one Private DICT with 20000 subroutines.
    const std::int32_t dicts = 3000;
    const std::string fdSelect = std::string("\x00", 1) + std::string(1, '\x00');
    const std::string oneDict = DictInt(6) + DictInt(0) + "\x12";
    const std::size_t fdArraySize = test::CFFIndex(std::vector<std::string>(dicts, oneDict)).size();
    const std::int32_t privateAt =
        static_cast<std::int32_t>(CIDFont(1, fdSelect, std::string(fdArraySize, ' '), {}).size());
    const std::string pointing = DictInt(6) + DictInt(privateAt) + "\x12";
    const std::string subrs = test::CFFIndex(std::vector<std::string>(20000, std::string(1, '\x0b')));
    const std::string data =
        CIDFont(1, fdSelect, test::CFFIndex(std::vector<std::string>(dicts, pointing)), {DictInt(6) + "\x13", subrs});
    TMemoryStream stream(data);
    TPDFType1Decoder decoder;
    decoder.LoadCFF(stream);
    EXPECT_EQ(decoder.FDSubrs.size(), static_cast<std::size_t>(dicts));
    std::size_t items = 0, bytes = 0;
    for (const TCharStringList& list : decoder.FDSubrs) {
      items += list.size();
      for (const std::string& subr : list) bytes += subr.size();
    }
    EXPECT_EQ(decoder.FDSubrs[0].size(), 20000u);
    EXPECT_LE(items, std::size_t{1} << 21);
    EXPECT_LE(bytes, 8 * data.size() + (1 << 20));
  }
}

TEST(Type1CFFHostile, Type1PartsThatLieAboutThemselves) {
  const std::string glyph = test::Type1Encrypt(test::T1({0, 500}) + test::Op(13) + test::Op(14), 4330, 4);
  const std::string size = std::to_string(glyph.size());
  struct TCase {
    const char* Name;
    std::string Private;
  };
  const TCase cases[] = {
      {"a charstring longer than the rest", "/CharStrings 1 dict dup begin /A 99999 RD " + glyph + " ND end"},
      {"a negative charstring length", "/CharStrings 1 dict dup begin /A -5 RD " + glyph + " ND end"},
      {"RD as the first token", "/CharStrings RD " + glyph},
      {"a huge subroutine count", "/Subrs 99999999999 array dup 0 " + size + " RD " + glyph + " NP ND"},
      {"a subroutine number out of range", "/Subrs 1 array dup 99999999999 " + size + " RD " + glyph + " NP ND"},
      {"a lenIV that skips everything",
       "/lenIV 30000 def /CharStrings 1 dict dup begin /A " + size + " RD " + glyph + " ND end"},
      {"a negative lenIV", "/lenIV -7 def /CharStrings 1 dict dup begin /A " + size + " RD " + glyph + " ND end"},
      {"an unclosed string", "/CharStrings 1 dict dup begin /A (" + glyph},
      {"an empty procedure name",
       "/Private 8 dict dup begin / {string currentfile exch readstring pop} def"
       " /CharStrings 1 dict dup begin /A " +
           size + " RD " + glyph + " ND end"},
  };
  for (const TCase& c : cases) {
    TPDFType1Decoder decoder;
    decoder.EncryptedText = test::Type1Encrypt(c.Private, 55665, 4);
    EXPECT_TRUE(decoder.ReadPrivateDict()) << c.Name;
    DrawEverything(decoder);
  }
  // Clear text that nests without end, or is nothing but delimiters.
  for (const std::string& clear : {std::string(100000, '{'), std::string(100000, '['), std::string(50000, '<') + ">",
                                   "/Encoding 256 array " + std::string(1000, ' '), std::string("/FontDirectory")}) {
    TPDFType1Decoder decoder;
    decoder.ClearText = clear;
    decoder.ParseFontProgram();
    EXPECT_EQ(decoder.BuiltInEncoding[65], "A");
  }
}

}  // namespace
}  // namespace pvx
