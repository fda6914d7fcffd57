// The CFF reader of TPDFType1Decoder: bare CFF data or the "CFF " table of an OpenType font. Top, font and
// Private DICTs are turned into PDF dictionary text and parsed by the engine's object parser; charstrings are
// kept as they are for the Type 2 interpreter. Truncated or inconsistent data is read as far as it goes.
#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/fonts/font_data_reader.h"
#include "engine/fonts/font_matrix.h"
#include "engine/fonts/glyph_keys.h"
#include "engine/fonts/truetype_parser.h"
#include "engine/fonts/type1_cff_outliner.h"

namespace pvx {

namespace {

// The standard strings of the CFF format, by SID.
// clang-format off
constexpr std::array<std::string_view, 391> kStandardStrings = {
    ".notdef", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero", "one", "two",
    "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal", "greater",
    "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore",
    "quoteleft", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t",
    "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", "exclamdown", "cent", "sterling",
    "fraction", "yen", "florin", "section", "currency", "quotesingle", "quotedblleft", "guillemotleft",
    "guilsinglleft", "guilsinglright", "fi", "fl", "endash", "dagger", "daggerdbl", "periodcentered", "paragraph",
    "bullet", "quotesinglbase", "quotedblbase", "quotedblright", "guillemotright", "ellipsis", "perthousand",
    "questiondown", "grave", "acute", "circumflex", "tilde", "macron", "breve", "dotaccent", "dieresis", "ring",
    "cedilla", "hungarumlaut", "ogonek", "caron", "emdash", "AE", "ordfeminine", "Lslash", "Oslash", "OE",
    "ordmasculine", "ae", "dotlessi", "lslash", "oslash", "oe", "germandbls", "onesuperior", "logicalnot", "mu",
    "trademark", "Eth", "onehalf", "plusminus", "Thorn", "onequarter", "divide", "brokenbar", "degree", "thorn",
    "threequarters", "twosuperior", "registered", "minus", "eth", "multiply", "threesuperior", "copyright", "Aacute",
    "Acircumflex", "Adieresis", "Agrave", "Aring", "Atilde", "Ccedilla", "Eacute", "Ecircumflex", "Edieresis",
    "Egrave", "Iacute", "Icircumflex", "Idieresis", "Igrave", "Ntilde", "Oacute", "Ocircumflex", "Odieresis",
    "Ograve", "Otilde", "Scaron", "Uacute", "Ucircumflex", "Udieresis", "Ugrave", "Yacute", "Ydieresis", "Zcaron",
    "aacute", "acircumflex", "adieresis", "agrave", "aring", "atilde", "ccedilla", "eacute", "ecircumflex",
    "edieresis", "egrave", "iacute", "icircumflex", "idieresis", "igrave", "ntilde", "oacute", "ocircumflex",
    "odieresis", "ograve", "otilde", "scaron", "uacute", "ucircumflex", "udieresis", "ugrave", "yacute", "ydieresis",
    "zcaron", "exclamsmall", "Hungarumlautsmall", "dollaroldstyle", "dollarsuperior", "ampersandsmall", "Acutesmall",
    "parenleftsuperior", "parenrightsuperior", "twodotenleader", "onedotenleader", "zerooldstyle", "oneoldstyle",
    "twooldstyle", "threeoldstyle", "fouroldstyle", "fiveoldstyle", "sixoldstyle", "sevenoldstyle", "eightoldstyle",
    "nineoldstyle", "commasuperior", "threequartersemdash", "periodsuperior", "questionsmall", "asuperior",
    "bsuperior", "centsuperior", "dsuperior", "esuperior", "isuperior", "lsuperior", "msuperior", "nsuperior",
    "osuperior", "rsuperior", "ssuperior", "tsuperior", "ff", "ffi", "ffl", "parenleftinferior", "parenrightinferior",
    "Circumflexsmall", "hyphensuperior", "Gravesmall", "Asmall", "Bsmall", "Csmall", "Dsmall", "Esmall", "Fsmall",
    "Gsmall", "Hsmall", "Ismall", "Jsmall", "Ksmall", "Lsmall", "Msmall", "Nsmall", "Osmall", "Psmall", "Qsmall",
    "Rsmall", "Ssmall", "Tsmall", "Usmall", "Vsmall", "Wsmall", "Xsmall", "Ysmall", "Zsmall", "colonmonetary",
    "onefitted", "rupiah", "Tildesmall", "exclamdownsmall", "centoldstyle", "Lslashsmall", "Scaronsmall",
    "Zcaronsmall", "Dieresissmall", "Brevesmall", "Caronsmall", "Dotaccentsmall", "Macronsmall", "figuredash",
    "hypheninferior", "Ogoneksmall", "Ringsmall", "Cedillasmall", "questiondownsmall", "oneeighth", "threeeighths",
    "fiveeighths", "seveneighths", "onethird", "twothirds", "zerosuperior", "foursuperior", "fivesuperior",
    "sixsuperior", "sevensuperior", "eightsuperior", "ninesuperior", "zeroinferior", "oneinferior", "twoinferior",
    "threeinferior", "fourinferior", "fiveinferior", "sixinferior", "seveninferior", "eightinferior", "nineinferior",
    "centinferior", "dollarinferior", "periodinferior", "commainferior", "Agravesmall", "Aacutesmall",
    "Acircumflexsmall", "Atildesmall", "Adieresissmall", "Aringsmall", "AEsmall", "Ccedillasmall", "Egravesmall",
    "Eacutesmall", "Ecircumflexsmall", "Edieresissmall", "Igravesmall", "Iacutesmall", "Icircumflexsmall",
    "Idieresissmall", "Ethsmall", "Ntildesmall", "Ogravesmall", "Oacutesmall", "Ocircumflexsmall", "Otildesmall",
    "Odieresissmall", "OEsmall", "Oslashsmall", "Ugravesmall", "Uacutesmall", "Ucircumflexsmall", "Udieresissmall",
    "Yacutesmall", "Thornsmall", "Ydieresissmall", "001.000", "001.001", "001.002", "001.003", "Black", "Bold",
    "Book", "Light", "Medium", "Regular", "Roman", "Semibold"};
// clang-format on

// The SIDs of the predefined Expert and ExpertSubset charsets, from glyph 1 on.
constexpr std::array<std::uint16_t, 165> kExpertCharset = {
    1,   229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 13,  14,  15,  99,  239, 240, 241, 242, 243, 244,
    245, 246, 247, 248, 27,  28,  249, 250, 251, 252, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262, 263,
    264, 265, 266, 109, 110, 267, 268, 269, 270, 271, 272, 273, 274, 275, 276, 277, 278, 279, 280, 281, 282,
    283, 284, 285, 286, 287, 288, 289, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299, 300, 301, 302, 303,
    304, 305, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316, 317, 318, 158, 155, 163, 319, 320, 321,
    322, 323, 324, 325, 326, 150, 164, 169, 327, 328, 329, 330, 331, 332, 333, 334, 335, 336, 337, 338, 339,
    340, 341, 342, 343, 344, 345, 346, 347, 348, 349, 350, 351, 352, 353, 354, 355, 356, 357, 358, 359, 360,
    361, 362, 363, 364, 365, 366, 367, 368, 369, 370, 371, 372, 373, 374, 375, 376, 377, 378};
// Glyph 1 takes the first entry, so PredefinedName looks up glyph - 1; a glyph number above 86
// finds no entry and gets an empty name.
constexpr std::array<std::uint16_t, 86> kExpertSubsetCharset = {
    1,   231, 232, 235, 236, 237, 238, 13,  14,  15,  99,  239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 27,
    28,  249, 250, 251, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 109, 110, 267, 268,
    269, 270, 272, 300, 301, 302, 305, 314, 315, 158, 155, 163, 320, 321, 322, 323, 324, 325, 326, 150, 164, 169,
    327, 328, 329, 330, 331, 332, 333, 334, 335, 336, 337, 338, 339, 340, 341, 342, 343, 344, 345, 346};

// How AppendEntry turns the collected operands into a value: String and Number use up the last
// operand, Private the last two, and the two array forms take every operand and empty the list.
enum class TDictForm : std::uint8_t { String, Number, Array, CompactArray, Private };

// An operator code: the byte itself, or 1200 plus the second byte after an escape 12.
struct TDictOperator {
  std::uint16_t Code;
  // Written into the dictionary text as it stands, slash included; lookups such as
  // IntegerValue(topDict, "charset") leave the slash out.
  std::string_view Key;
  TDictForm Form;
};

// One-byte operators end at 21, so the sums starting at 1200 cannot meet them: the pair 12 7
// becomes 1207, while a lone 7 stays 7.
constexpr std::uint16_t Escaped(std::uint16_t second) { return 1200 + second; }

// Serves the font DICTs of an FDArray as well as the Top DICT. An operator that is not listed here
// writes no entry into the dictionary text.
constexpr TDictOperator kTopDictOperators[] = {
    {0, "/version", TDictForm::String},
    {1, "/Notice", TDictForm::String},
    {2, "/FullName", TDictForm::String},
    {3, "/FamilyName", TDictForm::String},
    {4, "/Weight", TDictForm::String},
    {5, "/FontBBox", TDictForm::Array},
    {Escaped(0), "/Copyright", TDictForm::String},
    {Escaped(1), "/isFixedPitch", TDictForm::Number},
    {Escaped(2), "/italicAngle", TDictForm::Number},
    {Escaped(3), "/UnderlinePosition", TDictForm::Number},
    {Escaped(4), "/UnderlineThickness", TDictForm::Number},
    {Escaped(5), "/PaintType", TDictForm::Number},
    {Escaped(6), "/CharstringType", TDictForm::Number},
    {Escaped(7), "/FontMatrix", TDictForm::Array},
    {Escaped(8), "/StrokeWidth", TDictForm::Number},
    {Escaped(20), "/SyntheticBase", TDictForm::Number},
    {Escaped(21), "/PostScript", TDictForm::String},
    {Escaped(22), "/BaseFontName", TDictForm::String},
    {Escaped(23), "/BaseFontBlend", TDictForm::CompactArray},
    {Escaped(30), "/ROS", TDictForm::CompactArray},
    {Escaped(31), "/CIDFontVersion", TDictForm::Number},
    {Escaped(32), "/CIDFontRevision", TDictForm::Number},
    {Escaped(33), "/CIDFontType", TDictForm::Number},
    {Escaped(34), "/CIDCount", TDictForm::Number},
    {Escaped(35), "/UIDBase", TDictForm::Number},
    {Escaped(36), "/FDArray", TDictForm::Number},
    {Escaped(37), "/FDSelect", TDictForm::Number},
    {Escaped(38), "/FontName", TDictForm::String},
    {13, "/UniqueID", TDictForm::Number},
    {14, "/XUID", TDictForm::Array},
    {15, "/charset", TDictForm::Number},
    {16, "/Encoding", TDictForm::Number},
    {17, "/CharStrings", TDictForm::Number},
    {18, "/Private", TDictForm::Private},
};

// Kept apart from the Top DICT table because the same code means something else here: 14 and 15
// belong to Top DICTs, 19 to 21 to Private ones. /Subrs counts from the start of the Private DICT,
// unlike the offsets of the Top DICT.
constexpr TDictOperator kPrivateDictOperators[] = {
    {6, "/BlueValues", TDictForm::Array},
    {7, "/OtherBlues", TDictForm::Array},
    {8, "/FamilyBlues", TDictForm::Array},
    {9, "/FamilyOtherBlues", TDictForm::Array},
    {10, "/StdHW", TDictForm::Number},
    {11, "/StdVW", TDictForm::Number},
    {Escaped(9), "/BlueScale", TDictForm::Number},
    {Escaped(10), "/BlueShift", TDictForm::Number},
    {Escaped(11), "/BlueFuzz", TDictForm::Number},
    {Escaped(12), "/StemSnapH", TDictForm::Array},
    {Escaped(13), "/StemSnapV", TDictForm::Array},
    {Escaped(14), "/ForceBold", TDictForm::Number},
    {Escaped(17), "/LanguageGroup", TDictForm::Number},
    {Escaped(18), "/ExpansionFactor", TDictForm::Number},
    {Escaped(19), "/initialRandomSeed", TDictForm::Number},
    {19, "/Subrs", TDictForm::Number},
    {20, "/defaultWidthX", TDictForm::Number},
    {21, "/nominalWidthX", TDictForm::Number},
};

// One load reads at most this many glyph slots and INDEX items (the largest CID-keyed fonts need a quarter of
// it): structures that many DICTs point at are not read over and over without end.
constexpr std::int64_t kMaxReadingWork = std::int64_t{1} << 20;

// The real number of a DICT operand (nibbles from data[position]) as plain PDF number text: the object parser
// reads no exponents.
std::string RealOperand(std::string_view data, std::size_t& position) {
  // The text for each nibble value; 13 and 15 add nothing. The bytes 1A 5C 3F give the nibbles 1,
  // 10, 5, 12, 3, 15 and so the text "1.5E-3", which is the value 0.0015.
  static constexpr std::string_view kNibbles[16] = {"0", "1", "2", "3", "4",  "5", "6", "7",
                                                    "8", "9", ".", "E", "E-", "",  "-", ""};
  std::string text;
  // The caller's position moves along with the reading, so DictText resumes right after the
  // number. Data that ends without a closing nibble ends the number too.
  while (position < data.size()) {
    const auto b = static_cast<std::uint8_t>(data[position++]);
    text += kNibbles[b >> 4];
    // A low nibble of 15 closes the number. A terminator in the high nibble adds no text, and the
    // 15 that pads the low half of that byte ends the loop here.
    if ((b & 0x0F) == 0x0F) break;
    text += kNibbles[b & 0x0F];
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be one number. Empty text, a value out of range, or a rest that was not
  // consumed, as in "1-2", gives 0 instead of a partly read value.
  if (error != std::errc() || end != text.data() + text.size()) value = 0;
  std::string number;
  AppendPDFNumber(number, value);
  return number;
}

// A name as a PDF literal string.
std::string LiteralString(std::string_view name) {
  std::string text = "(";
  for (const char c : name) {
    // An unescaped parenthesis or backslash in a font's string would change where the literal ends
    // and spoil the dictionary text around it: a(b is written as (a\(b).
    if (c == '(' || c == ')' || c == '\\') text += '\\';
    text += c;
  }
  text += ')';
  return text;
}

// Empty for a null dictionary, a missing key or a value that is not a number, so callers can pass
// on the result of ReadPrivateDict or ParseDict without testing it first.
std::optional<std::int64_t> IntegerValue(const TPDFDictionary* dictionary, std::string_view key) {
  const TPDFNumeric* number = dictionary ? pdf_cast<TPDFNumeric>(dictionary->GetValue(key)) : nullptr;
  if (!number) return std::nullopt;
  return number->GetInteger();
}

// 0 when the value is absent, as the format's defaults are.
double NumberValue(const TPDFDictionary* dictionary, std::string_view key) {
  const TPDFNumeric* number = dictionary ? pdf_cast<TPDFNumeric>(dictionary->GetValue(key)) : nullptr;
  return number ? number->GetValue() : 0;
}

// Reads one font program into the decoder. All methods share the position of fReader, so whatever
// is found by offset seeks first, and a nested read leaves the position elsewhere. The order
// matters: the string INDEX comes before any DICT, the charset before the encoding and the
// FDSelect.
class TCFFReader {
public:
  // Only views of data are kept, so the caller's buffer must outlive the reader. The copy budget
  // is eight times the data plus 1 MiB: 100,000 bytes of font allow 1,848,576 bytes of copies.
  TCFFReader(TPDFType1Decoder& decoder, std::string_view data)
      : fDecoder(decoder),
        fData(data),
        fReader(data),
        fCopyBudget(8 * static_cast<std::int64_t>(data.size()) + (1 << 20)) {}

  // False only for an OpenType wrapper without a usable CFF table. Bare data gives true even when
  // it is cut short, so true does not promise that glyphs were found.
  bool Load() {
    if (fReader.Bytes(4) == "OTTO") {
      fDecoder.GIDKeysAreIndices = true;
      TPDFTrueTypeParser parser;
      parser.LoadFromString(fData);
      fBase = parser.CFFTableOffset();
      fReader.Seek(fBase);
      // An offset of 0 would point back at the wrapper, and a table that itself begins with "OTTO"
      // is no CFF data; both end the load before the header is read.
      if (fBase <= 0 || fReader.Bytes(4) == "OTTO") return false;
    }
    // The third header byte holds the header's size. One more byte follows it in the basic four,
    // and a longer header is skipped to its end: size 4 skips 1 byte, size 6 skips 3. A size below
    // 4 counts as 4.
    fReader.Seek(fBase + 2);
    const std::uint8_t headerSize = fReader.U8();
    fReader.Skip(1 + std::max(0, headerSize - 4));
    // The names are not kept, but an INDEX has no total length in front, so it has to be read for
    // the next one to be found.
    ReadIndex();  // the font names
    const std::vector<std::string> topDicts = ReadIndex();
    // Must be filled before the first Top DICT is parsed: its string operators are resolved
    // through StringOfSID while the dictionary text is being built.
    fStrings = ReadIndex();
    fDecoder.GlobalSubrs = ReadIndex();
    // Every Top DICT writes into the same decoder. One that has charstrings clears the glyphs of
    // the one before it in ReadCharset.
    for (const std::string& topDict : topDicts) {
      if (fWork > kMaxReadingWork) break;
      ReadTopFont(topDict);
    }
    return true;
  }

private:
  void ReadTopFont(std::string_view topDictData) {
    // Used again after the font and Private DICTs have been parsed into the same Structure, so
    // parsing there must leave earlier dictionaries valid.
    const TPDFDictionary* topDict = ParseDict(topDictData, kTopDictOperators);
    if (!topDict) return;
    // Has to be known before ReadCharset, which makes CID keys or glyph names depending on it.
    fDecoder.IsCIDKeyed = topDict->GetValue("ROS") != nullptr;
    const double topScale = FontMatrixScale(topDict);
    // Without a /FontMatrix the decoder's scale stays as it was. A matrix whose scale is 0 counts
    // as 1, since the font dict scales below are divided by this value.
    if (pdf_cast<TPDFArray>(topDict->GetValue("FontMatrix"))) fDecoder.GlyphScale = topScale != 0 ? topScale : 1.0;
    // A slanted or shifted matrix shapes the glyphs beyond their scale, as it does a Type 1 program's.
    fDecoder.GlyphShape = FontMatrixShape(topDict);
    std::vector<std::string> charStrings;
    if (const auto offset = IntegerValue(topDict, "CharStrings")) charStrings = ReadIndexAt(*offset);
    if (!charStrings.empty()) {
      // Moves the charstrings out of the local list into the decoder, together with their names.
      // ReadEncoding comes second because it finds its names by glyph index in the decoder.
      ReadCharset(IntegerValue(topDict, "charset"), charStrings);
      ReadEncoding(IntegerValue(topDict, "Encoding"));
    }
    fDecoder.CharstringType = 2;
    if (fDecoder.IsCIDKeyed) {
      // Sized by the decoder's glyph list, so it can only be read after the charset has filled
      // that list.
      if (const auto offset = IntegerValue(topDict, "FDSelect")) ReadFDSelect(*offset);
      if (const auto offset = IntegerValue(topDict, "FDArray")) {
        // Font dict indexes count within this font's FDArray.
        fDecoder.FDSubrs.clear();
        // Both lists get one element per font dict, in order, so that an FDSelect value picks the
        // subroutines and the matrix of the same dict.
        fDecoder.FDGlyphMatrices.clear();
        for (const std::string& fontDict : ReadIndexAt(*offset)) {
          const TPDFDictionary* dictionary = ParseDict(fontDict, kTopDictOperators);
          // A font dict that cannot be parsed, or that has no Private DICT, still adds an empty
          // list; leaving it out would shift the numbers of all dicts after it.
          fDecoder.FDSubrs.push_back(ReadLocalSubrs(dictionary));
          // Expressed relative to GlyphScale, so that the two together give the combined scale.
          // With a top scale of 0.5 and a dict scale of 1000 the combination is 0.5, and divided
          // by a GlyphScale of 0.5 it leaves 1.
          const double scale = FontDictScale(topScale, FontMatrixScale(dictionary)) / fDecoder.GlyphScale;
          fDecoder.FDGlyphMatrices.push_back(
              MultiplyMatrix(FontMatrixShape(dictionary), TPDFMatrix{scale, 0, 0, scale, 0, 0}));
        }
      }
    }
    // Read after the font dicts, each of which may have moved fPrivateOffset; this call sets it
    // again for the Subrs of the top font.
    if (const TPDFDictionary* privateDict = ReadPrivateDict(topDict)) {
      // The offset counts from the Private DICT: a DICT at 2000 with /Subrs 120 puts the INDEX at
      // 2120, to which ReadIndexAt adds fBase.
      if (const auto subrs = IntegerValue(privateDict, "Subrs")) fDecoder.Subrs = ReadIndexAt(fPrivateOffset + *subrs);
      fDecoder.DefaultWidthX = NumberValue(privateDict, "defaultWidthX");
      fDecoder.NominalWidthX = NumberValue(privateDict, "nominalWidthX");
    }
  }

  // The glyph scale of a font dict from its FontMatrix and the top font's (0 where absent), combined as
  // other readers do: two matrices of many units per em give the finer one, otherwise they multiply.
  static double FontDictScale(double topScale, double dictScale) {
    if (dictScale <= 0) dictScale = 1;
    if (topScale <= 0) return dictScale;
    // Scales of 1 and 0.5 give 0.5 here. With 1 and 1000 the product below applies and gives 1 *
    // 1000 / 1000 = 1, so a dict scale of 1000 leaves the top font's scale unchanged.
    if (topScale < 1000 && dictScale < 1000) return std::min(topScale, dictScale);
    return topScale * dictScale / 1000;
  }

  TCharStringList ReadLocalSubrs(const TPDFDictionary* fontDict) {
    // Has to come before fPrivateOffset is used, because it sets that base. When it returns null,
    // IntegerValue is empty and so is the list.
    const TPDFDictionary* privateDict = ReadPrivateDict(fontDict);
    const auto subrs = IntegerValue(privateDict, "Subrs");
    return subrs ? ReadIndexAt(fPrivateOffset + *subrs) : TCharStringList();
  }

  // The Private DICT a Top or font DICT points at; its offset is kept as the base of its Subrs.
  const TPDFDictionary* ReadPrivateDict(const TPDFDictionary* dictionary) {
    const TPDFArray* entry = dictionary ? pdf_cast<TPDFArray>(dictionary->GetValue("Private")) : nullptr;
    // Checking that both elements are numbers is what allows the casts below to be used without a
    // null test.
    if (!entry || entry->Count() != 2 || !entry->IsAllNumeric()) return nullptr;
    // The offset comes first here although the DICT stores the size first: AppendEntry swaps the
    // two.
    const std::int64_t offset = pdf_cast<TPDFNumeric>(entry->GetItem(0))->GetInteger();
    const std::int64_t size = pdf_cast<TPDFNumeric>(entry->GetItem(1))->GetInteger();
    if (size <= 0) return nullptr;
    fReader.Seek(fBase + offset);
    // Kept without fBase, since ReadIndexAt adds it. When this method returns null the previous
    // value stays, so callers use it only after a dictionary came back.
    fPrivateOffset = offset;
    return ParseDict(Copy(size), kPrivateDictOperators);
  }

  template <std::size_t N>
  const TPDFDictionary* ParseDict(std::string_view data, const TDictOperator (&table)[N]) {
    // The parsed objects belong to the decoder's Structure, not to this reader; the text they were
    // made from is only temporary.
    return pdf_cast<TPDFDictionary>(fDecoder.Structure.ParseObject(DictText(data, table)));
  }

  // The DICT data as PDF dictionary text: each known operator becomes a key with its operands as the value.
  template <std::size_t N>
  std::string DictText(std::string_view data, const TDictOperator (&table)[N]) const {
    // Operands are kept as text because they are only copied into the dictionary text; StringOfSID
    // turns one back into a number where it names a string.
    std::vector<std::string> operands;
    std::string text = "<< ";
    std::size_t i = 0;
    while (i < data.size()) {
      std::int32_t small = 0;
      // Tried before the byte is taken as an operator. On success it has moved i past the operand,
      // which keeps the loop going forward.
      if (ReadShortInteger(data, i, small)) {
        operands.push_back(std::to_string(small));
        continue;
      }
      const auto b0 = static_cast<std::uint8_t>(data[i++]);
      if (b0 == 28 || b0 == 29) {
        TFontDataReader number(data.substr(i));
        // 28 introduces a signed 16-bit operand, 29 a 32-bit one. The cast restores the sign of
        // the latter: FF FF FF FE becomes -2.
        operands.push_back(std::to_string(b0 == 28 ? number.S16() : static_cast<std::int32_t>(number.U32())));
        // The extra reader does not move i, so the operand's bytes are stepped over here, held to
        // the end of the data when the operand is cut short.
        i = std::min(data.size(), i + (b0 == 28 ? 2 : 4));
      } else if (b0 == 30) {
        operands.push_back(RealOperand(data, i));
      } else if (b0 <= 21) {
        std::uint16_t code = b0;
        // The check keeps an escape at the very end of the data from reading beyond it; the second
        // byte then counts as 0.
        if (b0 == 12) code = Escaped(i < data.size() ? static_cast<std::uint8_t>(data[i++]) : 0);
        const auto known = std::find_if(std::begin(table), std::end(table),
                                        [code](const TDictOperator& op) { return op.Code == code; });
        if (known != std::end(table)) AppendEntry(text, *known, operands);
      }
    }
    return text + ">>";
  }

  // String, number and Private values take their operands from the top and leave the rest; an operator short
  // of them writes no entry, which would otherwise swallow the next key.
  void AppendEntry(std::string& text, const TDictOperator& op, std::vector<std::string>& operands) const {
    std::string value;
    switch (op.Form) {
      case TDictForm::String:
      case TDictForm::Number:
        if (operands.empty()) return;
        // The operand of a String operator is an SID, not text. One that matches no string is
        // written as the empty literal ().
        value = op.Form == TDictForm::Number ? operands.back() : LiteralString(StringOfSID(operands.back()));
        operands.pop_back();
        break;
      case TDictForm::Array:
      case TDictForm::CompactArray: {
        const bool compact = op.Form == TDictForm::CompactArray;
        value = compact ? "[" : "[ ";
        // With no operands this writes an empty array, so the key still has a value. The compact
        // form differs only in having no spaces inside the brackets.
        for (std::size_t k = 0; k < operands.size(); ++k) value += (k > 0 ? " " : "") + operands[k];
        value += compact ? "]" : " ]";
        operands.clear();
        break;
      }
      case TDictForm::Private:
        if (operands.size() < 2) return;
        value = "[ " + operands.back() + " " + operands[operands.size() - 2] + " ]";
        operands.resize(operands.size() - 2);
        break;
    }
    text += op.Key;
    text += ' ';
    text += value;
    text += ' ';
  }

  // The whole operand must be an integer. A real number such as "1.5" leaves a rest behind, counts
  // as -1 and gives an empty name.
  std::string StringOfSID(std::string_view text) const {
    std::int64_t sid = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), sid);
    return NameOfSID(error == std::errc() && end == text.data() + text.size() ? sid : -1);
  }

  // SIDs 0 to 390 are the standard strings and the font's own follow: 391 is fStrings[0], 400 is
  // fStrings[9]. A negative number or one past the end gives an empty string.
  std::string NameOfSID(std::int64_t sid) const {
    if (sid >= 0 && sid < static_cast<std::int64_t>(kStandardStrings.size()))
      return std::string(kStandardStrings[static_cast<std::size_t>(sid)]);
    const std::int64_t item = sid - static_cast<std::int64_t>(kStandardStrings.size());
    return item >= 0 && item < static_cast<std::int64_t>(fStrings.size()) ? fStrings[static_cast<std::size_t>(item)]
                                                                          : std::string();
  }

  // Gives every glyph its key and hands its charstring to the decoder in glyph order, so that a
  // glyph's index in the decoder is its index in the CharStrings INDEX. The strings in charStrings
  // are moved from and must not be used afterwards.
  void ReadCharset(std::optional<std::int64_t> charset, std::vector<std::string>& charStrings) {
    const std::size_t glyphs = charStrings.size();
    fWork += static_cast<std::int64_t>(glyphs);
    fDecoder.ClearGlyphs();
    // A missing entry means 0, the first predefined charset. Values 0 to 2 name predefined
    // charsets; any other is an offset from the start of the CFF data.
    const std::int64_t kind = charset.value_or(0);
    if (kind >= 0 && kind <= 2) {
      // Glyph 0 of a predefined charset draws nothing.
      fDecoder.AddGlyph(".notdef", std::string());
      for (std::size_t i = 1; i < glyphs; ++i) fDecoder.AddGlyph(PredefinedName(kind, i), std::move(charStrings[i]));
      return;
    }
    // Glyph 0 is not stored in the charset and keeps 0, which is .notdef as a name or CID 0.
    // Glyphs are also left at 0 when the format is unknown.
    std::vector<std::uint32_t> values(glyphs, 0);
    fReader.Seek(fBase + kind);
    const std::uint8_t format = fReader.U8();
    if (format == 0) {
      for (std::size_t i = 1; i < glyphs; ++i) values[i] = fReader.U16();
    } else if (format == 1 || format == 2) {
      for (std::size_t i = 1; i < glyphs;) {
        const std::uint32_t first = fReader.U16();
        const std::uint32_t left = format == 1 ? fReader.U8() : fReader.U16();
        // The count leaves out the first glyph: first 100 with 3 left covers the four values 100
        // to 103. Each range fills at least one glyph, so the outer loop ends whatever the data
        // holds, and a range too long stops at the last glyph.
        for (std::uint32_t k = 0; k <= left && i < glyphs; ++k) values[i++] = first + k;
      }
    }
    for (std::size_t i = 0; i < glyphs; ++i)
      fDecoder.AddGlyph(fDecoder.IsCIDKeyed ? CIDGlyphKey(values[i]) : NameOfSID(values[i]), std::move(charStrings[i]));
  }

  // Must be called with glyph 1 or above, since the tables start there and glyph - 1 would wrap
  // around at 0. In the charset of kind 0 the SID equals the glyph number.
  std::string PredefinedName(std::int64_t kind, std::size_t glyph) const {
    if (kind == 0) return NameOfSID(static_cast<std::int64_t>(glyph));
    const std::span<const std::uint16_t> sids = kind == 1 ? std::span<const std::uint16_t>(kExpertCharset)
                                                          : std::span<const std::uint16_t>(kExpertSubsetCharset);
    return glyph - 1 < sids.size() ? NameOfSID(sids[glyph - 1]) : std::string();
  }

  void ReadEncoding(std::optional<std::int64_t> encoding) {
    // A missing entry means the standard encoding. Values 0 and 1 are predefined, and any other is
    // an offset from the start of the CFF data.
    const std::int64_t kind = encoding.value_or(0);
    if (kind == 0) {
      GetEncodingGlyphNames(kEncodingStandard, fDecoder.BuiltInEncoding);
      return;
    }
    if (kind == 1) return;  // Expert: kept as it was
    TCodeStrings& names = fDecoder.BuiltInEncoding;
    // Codes that neither the encoding nor its supplements mention keep this name.
    names.fill(".notdef");
    const std::vector<std::string>& glyphNames = fDecoder.GlyphNames();
    const auto name = [&](std::uint32_t code, std::size_t glyph) {
      // Both bounds are needed: a range starting at 250 with 10 left runs on to code 260, and the
      // table may list more glyphs than the font has. Such pairs are dropped.
      if (code <= 255 && glyph < glyphNames.size()) names[code] = glyphNames[glyph];
    };
    fReader.Seek(fBase + kind);
    // The high bit of the format says that supplements follow: more codes for glyphs already encoded (a
    // glyph at two codes), each a code and the string id of the glyph's name.
    const std::uint8_t formatByte = fReader.U8();
    const std::uint8_t format = formatByte & 0x7F;
    if (format == 0) {
      const std::uint8_t codes = fReader.U8();
      // Glyph 0 has no code in the table, so the first code belongs to glyph 1.
      for (std::size_t glyph = 1; glyph <= codes; ++glyph) name(fReader.U8(), glyph);
    } else if (format == 1) {
      const std::uint8_t ranges = fReader.U8();
      std::size_t glyph = 1;
      for (std::uint8_t r = 0; r < ranges; ++r) {
        const std::uint32_t first = fReader.U8();
        const std::uint32_t left = fReader.U8();
        // First 65 with 2 left gives codes 65, 66 and 67 to the next three glyphs. The glyph
        // number also advances for codes that are dropped, which keeps later ranges on their
        // proper glyphs.
        for (std::uint32_t k = 0; k <= left; ++k) name(first + k, glyph++);
      }
    } else {
      // The supplements follow directly after the codes or ranges, so they cannot be located when
      // the format is unknown.
      return;
    }
    if (formatByte & 0x80) {
      const std::uint8_t supplements = fReader.U8();
      for (std::uint8_t i = 0; i < supplements; ++i) {
        const std::uint8_t code = fReader.U8();
        // Named by SID and not by glyph index, so it goes through NameOfSID. It replaces a name
        // that the main table gave to the same code.
        names[code] = NameOfSID(fReader.U16());
      }
    }
  }

  void ReadFDSelect(std::int64_t offset) {
    const std::size_t glyphs = fDecoder.CharStrings().size();
    fWork += static_cast<std::int64_t>(glyphs);
    std::vector<std::int32_t>& select = fDecoder.FDSelect;
    // Glyphs that no range covers, and all glyphs when the format is unknown, stay with font dict
    // 0.
    select.assign(glyphs, 0);
    fReader.Seek(fBase + offset);
    const std::uint8_t format = fReader.U8();
    if (format == 0) {
      for (std::int32_t& fontDict : select) fontDict = fReader.U8();
    } else if (format == 3) {
      const std::uint16_t ranges = fReader.U16();
      std::uint32_t first = fReader.U16();
      // Ranges only move forward, so that ranges running back over earlier glyphs cost nothing.
      std::size_t next = 0;
      // Each range stores its font dict and the first glyph of the next range, which is also its
      // own end. Starting from 0, the pairs (2, 10) and (5, 30) give glyphs 0 to 9 dict 2 and
      // glyphs 10 to 29 dict 5.
      for (std::uint16_t r = 0; r < ranges; ++r) {
        const std::uint8_t fontDict = fReader.U8();
        const std::uint32_t end = fReader.U16();
        for (std::size_t glyph = std::max<std::size_t>(first, next); glyph < end && glyph < glyphs; ++glyph)
          select[glyph] = fontDict;
        // After a range that ended at 10, one ending at 4 sets nothing; the range after that
        // nominally starts at 4 but begins its work at 10.
        next = std::max<std::size_t>(next, end);
        first = end;
      }
    }
  }

  std::vector<std::string> ReadIndexAt(std::int64_t offset) {
    fReader.Seek(fBase + offset);
    return ReadIndex();
  }

  // An INDEX at the reader's position; the reader ends after its data. Items are read one after another by
  // their lengths; an offset size outside 1..4 leaves every item empty.
  std::vector<std::string> ReadIndex() {
    const std::uint16_t count = fReader.U16();
    // An empty INDEX is only its two count bytes, so nothing more may be read. Once the work limit
    // is passed the method also stops here, with the reader still in front of the items.
    if (count == 0 || fWork > kMaxReadingWork) return {};
    // Added after the test, so a single INDEX can carry the total past the limit by up to 65,535
    // items before the next one is refused.
    fWork += count;
    const std::uint8_t offSize = fReader.U8();
    // One offset more than there are items, because the last one marks the end of the last item.
    std::vector<std::int64_t> offsets(std::size_t{count} + 1, 0);
    if (offSize >= 1 && offSize <= 4) {
      // Offsets are big-endian with offSize bytes each: with size 2 the bytes 01 2C give 300.
      for (std::int64_t& offset : offsets)
        for (std::uint8_t b = 0; b < offSize; ++b) offset = offset << 8 | fReader.U8();
    } else {
      fReader.Skip(static_cast<std::int64_t>(offsets.size()) * offSize);
    }
    std::vector<std::string> items(count);
    // Only the differences count: offsets 1, 5, 5, 9 make items of 4, 0 and 4 bytes. An offset
    // lower than the one before it gives an empty item instead of a negative length.
    for (std::size_t i = 0; i < count; ++i) items[i] = Copy(std::max<std::int64_t>(0, offsets[i + 1] - offsets[i]));
    return items;
  }

  // Up to length bytes from the reader's position; the reader moves past all of them. Nothing more is copied
  // once the reading has copied several times the data, as structures that share their data would make it.
  std::string Copy(std::int64_t length) {
    const std::string_view bytes = fReader.Bytes(length);
    // An item larger than the remaining budget comes back empty and not shortened. It takes
    // nothing from the budget, so a smaller one after it may still be copied.
    if (static_cast<std::int64_t>(bytes.size()) > fCopyBudget) return {};
    fCopyBudget -= static_cast<std::int64_t>(bytes.size());
    return std::string(bytes);
  }

  TPDFType1Decoder& fDecoder;
  std::string_view fData;
  TFontDataReader fReader;
  // Where the CFF data begins within fData: 0 for bare data, the table's offset inside an OpenType
  // font. Offsets read from the DICTs are relative to it, and it is added at each seek.
  std::int64_t fBase = 0;
  std::int64_t fPrivateOffset = 0;
  std::vector<std::string> fStrings;
  std::int64_t fCopyBudget;
  // Counts INDEX items and glyph slots over the whole load and never goes down; ReadIndex and the
  // loop over the Top DICTs stop when it exceeds kMaxReadingWork.
  std::int64_t fWork = 0;
};

}  // namespace

bool TPDFType1Decoder::LoadCFFStream(TPDFStream& stream) {
  TMemoryStream source(stream.GetDecodedData());
  return LoadCFF(source);
}

// Reads from the source's current position to its end, so the caller places the stream at the
// start of the font. A position beyond the end gives empty data.
bool TPDFType1Decoder::LoadCFF(TStream& source) {
  const std::int64_t start = source.Position();
  const std::string data = source.ReadString(std::max<std::int64_t>(0, source.Size() - start));
  // The reader lives only for this statement and holds views of data, which therefore has to be a
  // local that outlasts it.
  return TCFFReader(*this, data).Load();
}

}  // namespace pvx
