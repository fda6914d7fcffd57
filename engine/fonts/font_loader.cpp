// LoadFont of the font collection: one PDF font dictionary into one record, with an outliner built from the
// embedded program or from an installed face that stands in for it.
#include "engine/fonts/font_collection.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/pdf_numbers.h"
#include "engine/core/standard_font_tables.h"
#include "engine/core/text_routines.h"
#include "engine/fonts/cid_widths.h"
#include "engine/fonts/encoding_cmaps.h"
#include "engine/fonts/font_program_kind.h"
#include "engine/fonts/font_streams.h"
#include "engine/fonts/glyph_keys.h"
#include "engine/fonts/heisei_kakugo_widths.h"
#include "engine/fonts/installed_face_match.h"
#include "engine/fonts/simple_truetype_rasterizer.h"
#include "engine/fonts/truetype_rasterizer.h"
#include "engine/fonts/type1_cff_outliner.h"
#include "engine/fonts/type3_rasterizer.h"
#include "platform/os/stream.h"

namespace pvx {

namespace {

constexpr double kUnknownWidth = 750;
constexpr std::int32_t kDefaultCIDWidth = 1000;
constexpr std::string_view kHeiseiKakuGo = "HeiseiKakuGo-W5";
constexpr std::string_view kDingbatsFace = "TRXDingbats";
constexpr std::size_t kSpaceCode = 32;
// What an encoding names a code it has no glyph for.
constexpr std::string_view kNotdefGlyphName = ".notdef";

// Font descriptor flag of a symbolic font.
constexpr std::int32_t kFlagSymbolic = 4;
// A font whose "m" is narrower than this share of the stand-in face's is a narrow face; one narrower than the
// smallest share is taken for widths that mean something else.
constexpr double kNarrowStandIn = 0.9;
constexpr double kNarrowestStandIn = 0.01;

std::int32_t ClampedInt(std::int64_t value) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The first code whose character is not a control character.
constexpr std::size_t kFirstPrintableCode = 32;

// The text of the name a TrueType program gives the glyph of a code, found through its character maps as the
// outliner finds it (a symbol map holds a code at the code itself, else at U+F000 and up); empty when there is
// no such glyph or name, or the name stands for no printable character.
std::u16string ProgramGlyphText(const TPDFFontCollectionData& record, std::uint32_t code) {
  const auto* trueType = dynamic_cast<const TPDFTrueTypeRasterizer2*>(record.Rasterizer.get());
  if (!trueType || record.StandIn) return {};
  const TPDFTrueTypeParser& parser = trueType->Parser();
  std::int32_t glyph = 0;
  const auto find = [&parser, &glyph](std::int32_t map, std::uint32_t value) {
    if (glyph <= 0 && map >= 0) glyph = FirstGlyphOfCode(parser.GetEncoding(map), value);
  };
  find(parser.FindUnicodeEncoding(), code);
  find(parser.FindEncoding(1, 0), code);
  find(parser.FindEncoding(3, 0), code);
  find(parser.FindEncoding(3, 0), 0xF000 + code);
  const std::vector<std::string>& names = parser.Post().GlyphNames;
  if (glyph <= 0 || static_cast<std::size_t>(glyph) >= names.size()) return {};
  std::u16string text = GlyphNameToUnicodeText(names[static_cast<std::size_t>(glyph)]);
  if (text.empty() || text.front() < kFirstPrintableCode) return {};
  return text;
}

// The working state of loading one font dictionary.
class TFontLoad {
public:
  explicit TFontLoad(TPDFFontCollection& collection)
      : fCollection(collection),
        fEvents{collection.OnLookup, collection.OnDecryptStream, collection.OnEncryptStream} {
    Widths.fill(kUnknownWidth);
    GetEncodingGlyphNames(kEncodingStandard, Names);
  }

  // Everything up to the record, for a font dictionary: descriptor, encoding, outliner, names, widths, CID data.
  // A Type 0 font's descendant is loaded by the caller between ReadOutliner and the later steps.
  void ReadDescriptorAndEncoding(const TPDFDictionary& font, bool composite);
  void ReadOutliner(TPDFDictionary& font, std::string_view subtype);
  void UseInstalledFace(std::string_view subtype);
  // The outliner's own advances become the widths of the codes whose glyphs it has.
  void TakeOutlinerAdvances();
  // A stand-in face clearly wider than the font's own widths is drawn narrower (StandInWidthScale).
  void FitStandInWidths();
  void ApplyNames();
  void ReadWidthsAndCIDData(const TPDFDictionary& font, std::string_view subtype);

  // The record of a simple or CID font.
  std::unique_ptr<TPDFFontCollectionData> MakeRecord(std::int32_t objectNumber);
  // A Type 0 font's encoding CMap, read before its descendant loads; it completes the descendant's record.
  void ReadEncodingCMap(const TPDFDictionary& font);
  void CompleteComposite(TPDFFontCollectionData& record);
  // ToUnicode and the per-code Unicode texts of the record.
  void ReadTexts(const TPDFDictionary* font, TPDFFontCollectionData& record);

private:
  TPDFObject* Lookup(TPDFObject* object) const { return fCollection.LookupObject(object); }
  template <class T>
  T* Value(const TPDFDictionary& dictionary, std::string_view key) const {
    return pdf_cast<T>(Lookup(dictionary.GetValue(key)));
  }
  std::string NameValue(const TPDFDictionary& dictionary, std::string_view key) const {
    const TPDFName* name = Value<TPDFName>(dictionary, key);
    return name ? name->GetValue() : std::string();
  }
  void SetEncoding(const std::string& name, bool composite);
  // The CID font's collection is Adobe-Japan1.
  bool IsJapan1(const TPDFDictionary& font) const {
    const TPDFDictionary* info = Value<TPDFDictionary>(font, "CIDSystemInfo");
    const TPDFString* ordering = info ? Value<TPDFString>(*info, "Ordering") : nullptr;
    return ordering && ordering->GetValue() == "Japan1";
  }
  void ReadMetrics();
  std::unique_ptr<TPDFType1Decoder> NewType1Decoder() const;
  // The outliner of the embedded program under the first FontFile key that holds data (the subtype's own key
  // first), read as what its bytes say it is. A program that gives no glyphs, or TrueType outlines without a
  // usable head, is dropped and reported: the installed face then stands in.
  void ReadEmbeddedProgram(bool type1Family);
  // program: the decoded data of the FontFile stream whose dictionary (its lengths) is given.
  void ReadType1Program(const TPDFDictionary& streamDictionary, const std::string& program);
  void ReadCFFProgram(const std::string& program, bool type1Family);
  void ReadTrueTypeProgram(std::unique_ptr<TPDFTrueTypeRasterizer2> outliner);
  // A non-symbolic TrueType font without an encoding of its own: the codes its standard encoding leaves
  // unnamed (those below 32 among them) are read through the program's character map by the code itself, as
  // other readers do, and take their texts from the names the program gives those glyphs.
  void MapUnnamedCodes(const TPDFTrueTypeParser& parser);
  // The installed Japanese face that draws a Japan1 CID font without a program, asked for characters.
  void UseJapaneseFace();
  // A CFF outliner over an sfnt font program that keeps its outlines in a "CFF " table; nullptr when the
  // parser that read the program found TrueType outlines.
  std::unique_ptr<TPDFType1Decoder> SfntCFFOutliner(const TPDFTrueTypeParser& parser, const std::string& program) const;
  // The outliner of the installed face that stands in for the face name: TrueType outlines from the sfnt
  // tables, or CFF outlines when the face has them. trueType receives the TrueType outliner, else nullptr.
  std::unique_ptr<TPDFFontRasterizer> InstalledFaceOutliner(TPDFTrueTypeRasterizer2*& trueType) const;
  // The glyph names whose texts the record gets: the glyph keys, except where keys are not glyph names (the
  // "U+" keys of Symbol, and the "CID:" keys of a symbolic TrueType font whose /Differences were kept aside).
  TCodeStrings TextNames() const;
  // A font whose BaseFont (a subset tag aside) is ZapfDingbats; not one that names another face the alias
  // list takes for it ("Dingbats"), whose text reads by the common glyph list, as other readers read it.
  bool IsDingbats() const {
    const std::string_view face = BaseFont.size() > 7 && BaseFont[6] == '+' ? std::string_view(BaseFont).substr(7)
                                                                              : std::string_view(BaseFont);
    return face == kStandardFontNames[kDingbatsFontIndex - 1];
  }

  TPDFFontCollection& fCollection;
  TFontStreamEvents fEvents;

public:
  std::int32_t EncodingKind = kEncodingStandard;
  std::string EncodingName;
  TCodeStrings Names;
  TCodeWidths Widths;
  std::string FaceName = "Arial";
  // The BaseFont name as the font gives it (FaceName becomes the stand-in face of a standard font).
  std::string BaseFont;
  std::int32_t Flags = 0;
  double Ascent = 0;
  double Descent = 0;
  const TPDFDictionary* Descriptor = nullptr;
  const TPDFArray* Differences = nullptr;
  const TPDFArray* SymbolicDifferences = nullptr;
  std::int32_t StandardGroup = 0;
  bool SymbolicOrComposite = false;
  bool EncodingOneByteCodes = false;
  std::unique_ptr<TPDFFontRasterizer> Rasterizer;
  bool StandIn = false;
  // The TrueType outliner of the installed face that stands in, when it is one.
  TPDFTrueTypeRasterizer2* StandInFace = nullptr;
  double StandInWidthScale = 1;
  // The codes whose widths the font dictionary's FirstChar, LastChar and Widths give.
  std::bitset<256> WidthsGiven;
  TCodeStrings AnsiTexts;
  // The program's own glyph names of the codes MapUnnamedCodes gave glyph keys; empty for the others.
  TCodeStrings ProgramNames;
  std::unique_ptr<TParvixStringList> CIDWidths;
  std::int32_t LastChar = 0;
  std::string CIDToGIDMap;
  std::string CIDSystemInfo;
  TEncodingCMap EncodingCMap;
  TCIDVerticalMetrics VerticalMetrics;
};

void TFontLoad::SetEncoding(const std::string& name, bool composite) {
  static constexpr std::array<std::string_view, 5> kEncodingNames = {
      "StandardEncoding", "MacRomanEncoding", "WinAnsiEncoding", "PDFDocEncoding", "MacExpertEncoding"};
  const auto found = std::find(kEncodingNames.begin(), kEncodingNames.end(), name);
  if (found != kEncodingNames.end()) EncodingKind = static_cast<std::int32_t>(found - kEncodingNames.begin());
  // Any other name (a CMap's, such as Identity-H) gives a simple font no encoding: its program's own one
  // counts, as other readers take it.
  if (found != kEncodingNames.end() || composite) EncodingName = name;
}

void TFontLoad::ReadDescriptorAndEncoding(const TPDFDictionary& font, bool composite) {
  Descriptor = Value<TPDFDictionary>(font, "FontDescriptor");
  const TPDFNumeric* missingWidth = Descriptor ? Value<TPDFNumeric>(*Descriptor, "MissingWidth") : nullptr;
  Widths.fill(missingWidth ? missingWidth->GetValue() : kUnknownWidth);
  if (const TPDFName* baseFont = Value<TPDFName>(font, "BaseFont")) FaceName = BaseFont = baseFont->GetValue();

  TPDFObject* encoding = font.GetValue("Encoding");
  TPDFObject* resolved = Lookup(encoding);
  if (const TPDFName* name = pdf_cast<TPDFName>(resolved)) {
    SetEncoding(name->GetValue(), composite);
  } else if (const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(resolved)) {
    if (const TPDFName* base = Value<TPDFName>(*dictionary, "BaseEncoding")) SetEncoding(base->GetValue(), composite);
    Differences = Value<TPDFArray>(*dictionary, "Differences");
  } else if (pdf_cast<TPDFStream>(resolved)) {
    // Only the codespace of an embedded CMap matters here: it says whether codes are one byte long.
    TPDFCMap ignored;
    ParseToUnicode(FontStreamData(encoding, fEvents), EncodingOneByteCodes, ignored);
  }
  GetEncodingGlyphNames(EncodingKind, Names);
}

void TFontLoad::ReadMetrics() {
  if (const TPDFNumeric* ascent = Value<TPDFNumeric>(*Descriptor, "Ascent")) {
    const std::int64_t rounded = ascent->GetInteger();
    // Some producers write the metrics in ems instead of thousandths.
    Ascent = rounded <= 1 ? ascent->GetValue() * 1000 : static_cast<double>(rounded);
  }
  if (const TPDFNumeric* descent = Value<TPDFNumeric>(*Descriptor, "Descent")) {
    const std::int64_t rounded = descent->GetInteger();
    Descent = rounded >= -1 && rounded <= 1 ? descent->GetValue() * 1000 : static_cast<double>(rounded);
  }
  if (const TPDFNumeric* flags = Value<TPDFNumeric>(*Descriptor, "Flags")) Flags = ClampedInt(flags->GetInteger());
}

std::unique_ptr<TPDFType1Decoder> TFontLoad::NewType1Decoder() const {
  auto decoder = std::make_unique<TPDFType1Decoder>();
  decoder->OnObjectLookup = fCollection.OnLookup;
  return decoder;
}

void TFontLoad::ReadEmbeddedProgram(bool type1Family) {
  static constexpr std::array<std::string_view, 3> kType1FamilyKeys = {"FontFile3", "FontFile", "FontFile2"};
  static constexpr std::array<std::string_view, 3> kTrueTypeFamilyKeys = {"FontFile2", "FontFile3", "FontFile"};
  const bool buildOutliners = fCollection.BuildOutliners;
  bool embedded = false;
  for (const std::string_view key : type1Family ? kType1FamilyKeys : kTrueTypeFamilyKeys) {
    // The program is decoded once, here; the readers below take its data.
    std::string program;
    const TPDFDictionary* streamDictionary = nullptr;
    const bool isStream = ReadFontStream(Descriptor->GetValue(key), fEvents, [&](TPDFStream& stream) {
      program = stream.GetDecodedData();
      streamDictionary = stream.Dictionary();
    });
    embedded = embedded || isStream;
    if (program.empty()) continue;
    TFontProgramKind kind = FontProgramKind(program);
    if (kind == TFontProgramKind::Unknown)
      kind = key == "FontFile"    ? TFontProgramKind::Type1
             : key == "FontFile2" ? TFontProgramKind::Sfnt
                                  : TFontProgramKind::CFF;
    // The CFF reader takes OpenType CFF fonts as they are.
    if (kind == TFontProgramKind::Sfnt && program.starts_with("OTTO")) kind = TFontProgramKind::CFF;
    // Text extraction needs no outlines, only the encoding built into a CFF program of a Type 1 font.
    if (kind == TFontProgramKind::Type1 && buildOutliners) ReadType1Program(*streamDictionary, program);
    if (kind == TFontProgramKind::CFF && (buildOutliners || type1Family)) ReadCFFProgram(program, type1Family);
    if (kind == TFontProgramKind::Sfnt && buildOutliners) {
      auto outliner = std::make_unique<TPDFTrueTypeRasterizer2>();
      outliner->Parser().LoadFromString(program);
      if (auto decoder = SfntCFFOutliner(outliner->Parser(), program))
        Rasterizer = std::move(decoder);
      else
        ReadTrueTypeProgram(std::move(outliner));
    }
    const auto* trueType = dynamic_cast<const TPDFTrueTypeRasterizer2*>(Rasterizer.get());
    const auto* decoder = dynamic_cast<const TPDFType1Decoder*>(Rasterizer.get());
    if ((trueType && (trueType->Parser().GetGlyphCount() < 1 || !trueType->Parser().HasUsableHead())) ||
        (decoder && decoder->CharStrings().empty()))
      Rasterizer.reset();
    break;
  }
  if (buildOutliners && embedded && !Rasterizer)
    fCollection.LoadErrors.push_back("font " + FaceName + ": embedded font program unusable, substitute face drawn");
}

void TFontLoad::ReadType1Program(const TPDFDictionary& streamDictionary, const std::string& program) {
  auto decoder = NewType1Decoder();
  decoder->SplitFontFile(streamDictionary, program);
  decoder->ParseFontProgram();
  decoder->ReadPrivateDict();
  // The font dictionary's own encoding wins over the program's, also for a font flagged symbolic (subsets
  // often are).
  if (EncodingName.empty()) decoder->GetEncoding(Names);
  Rasterizer = std::move(decoder);
}

void TFontLoad::ReadCFFProgram(const std::string& program, bool type1Family) {
  auto cff = NewType1Decoder();
  TMemoryStream data(program);
  cff->LoadCFF(data);
  if (type1Family && EncodingName.empty()) cff->GetEncoding(Names);
  Rasterizer = std::move(cff);
}

// A program with a symbol character map and neither a Unicode nor a Macintosh one can only be read by its
// codes, whatever the flags say. One flagged symbolic that has no symbol map but a Unicode one, in a font
// dictionary that names its encoding, is read through the glyph names of that encoding, as every other reader
// does: its codes would pick arbitrary Unicode characters (many producers flag every embedded font symbolic).
void TFontLoad::ReadTrueTypeProgram(std::unique_ptr<TPDFTrueTypeRasterizer2> outliner) {
  const TPDFTrueTypeParser& parser = outliner->Parser();
  const bool symbolMap = parser.FindEncoding(3, 0) >= 0;
  const bool unicodeMap = parser.FindUnicodeEncoding() >= 0;
  const bool codesOnly = symbolMap && !unicodeMap && parser.FindEncoding(1, 0) < 0;
  const bool namesOnly = !symbolMap && unicodeMap && !EncodingName.empty();
  outliner->SetFontFlags(codesOnly ? Flags | kFlagSymbolic : namesOnly ? Flags & ~kFlagSymbolic : Flags);
  if (outliner->Symbolic()) {
    for (std::size_t code = 0; code < Names.size(); ++code) Names[code] = CIDGlyphKey(static_cast<std::int64_t>(code));
    SymbolicOrComposite = true;
    SymbolicDifferences = Differences;
    if (!fCollection.KeepSymbolicDifferences) Differences = nullptr;
  } else {
    MapUnnamedCodes(parser);
  }
  Rasterizer = std::move(outliner);
}

void TFontLoad::MapUnnamedCodes(const TPDFTrueTypeParser& parser) {
  if (!EncodingName.empty() || Differences) return;
  const std::vector<std::string>& postNames = parser.Post().GlyphNames;
  for (std::size_t code = 0; code < Names.size(); ++code) {
    if (Names[code] != kNotdefGlyphName) continue;
    for (const std::int32_t map : {parser.FindUnicodeEncoding(), parser.FindEncoding(1, 0)}) {
      const std::int32_t glyph = map >= 0 ? FirstGlyphOfCode(parser.GetEncoding(map), code) : 0;
      if (glyph <= 0) continue;
      Names[code] = GIDGlyphKey(glyph);
      if (static_cast<std::size_t>(glyph) < postNames.size()) ProgramNames[code] = postNames[glyph];
      break;
    }
  }
}

void TFontLoad::UseJapaneseFace() {
  auto outliner = std::make_unique<TPDFSimpleTrueTypeRasterizer>();
  TFont& work = outliner->GetFont();
  work.Charset = kShiftJISCharset;
  const TParvixStringList& japanese = InstalledFontNames(kShiftJISCharset);
  if (japanese.IndexOf("MS UI Gothic") >= 0)
    work.Name = "MS UI Gothic";
  else if (japanese.IndexOf("MS Mincho") >= 0)
    work.Name = "MS Mincho";
  else if (japanese.Count() > 0)
    work.Name = japanese.Get(0);
  const std::size_t comma = FaceName.find(',');
  const std::string_view style = comma == std::string::npos ? std::string_view() : std::string_view(FaceName).substr(comma);
  if (style == ",Bold") work.Style = {true, false};
  if (style == ",Italic") work.Style = {false, true};
  if (style == ",BoldItalic") work.Style = {true, true};
  Rasterizer = std::move(outliner);
}

std::unique_ptr<TPDFType1Decoder> TFontLoad::SfntCFFOutliner(const TPDFTrueTypeParser& parser,
                                                              const std::string& program) const {
  if (program.empty() || parser.CFFTableOffset() <= 0) return nullptr;
  auto decoder = NewType1Decoder();
  TMemoryStream data(program);
  decoder->LoadCFF(data);
  return decoder;
}

std::unique_ptr<TPDFFontRasterizer> TFontLoad::InstalledFaceOutliner(TPDFTrueTypeRasterizer2*& trueType) const {
  auto outliner = std::make_unique<TPDFTrueTypeRasterizer2>();
  MatchInstalledFont(FaceName, Flags, InstalledFontNames(kDefaultCharset), IsAdobeFace(BaseFont),
                     outliner->GetFont());
  outliner->LoadInstalledFont();
  trueType = nullptr;
  if (auto decoder = SfntCFFOutliner(outliner->Parser(), outliner->FontData())) return decoder;
  trueType = outliner.get();
  return outliner;
}

void TFontLoad::ReadOutliner(TPDFDictionary& font, std::string_view subtype) {
  const bool buildOutliners = fCollection.BuildOutliners;
  if (subtype == "Type1" || subtype == "MMType1" || subtype == "CIDFontType0") {
    if (Descriptor) {
      ReadMetrics();
      ReadEmbeddedProgram(true);
      // A Japanese CID font without a program is drawn by an installed Japanese face, as HeiseiKakuGo-W5 is.
      if (!Rasterizer && (FaceName.starts_with(kHeiseiKakuGo) || (subtype == "CIDFontType0" && IsJapan1(font))))
        UseJapaneseFace();
    } else if ((StandardGroup = StandardAliasGroup(FaceName)) > 0) {
      const TStandardFontMetrics& metrics = kStandardFontMetrics[static_cast<std::size_t>(StandardGroup - 1)];
      Ascent = metrics.Ascent;
      Descent = metrics.Descent;
      if (StandardGroup == kSymbolFontIndex) {
        EncodingKind = kEncodingSymbol;
        GetSymbolUnicodeNames(kEncodingSymbol, Names);
      }
      if (buildOutliners) {
        if (StandardGroup == kDingbatsFontIndex) {
          // The built-in dingbats face keeps CFF outlines.
          FaceName = kDingbatsFace;
          const std::string program = GetDingbatsFontData();
          auto outliner = std::make_unique<TPDFTrueTypeRasterizer2>();
          outliner->Parser().LoadFromString(program);
          if (auto decoder = SfntCFFOutliner(outliner->Parser(), program)) {
            // Its glyphs are named a1 to a191, through the face's own encoding.
            if (EncodingName.empty()) decoder->GetEncoding(Names);
            Rasterizer = std::move(decoder);
          } else {
            Rasterizer = std::move(outliner);
          }
        } else {
          FaceName = StandardGroupFace(StandardGroup);
          TPDFTrueTypeRasterizer2* trueType = nullptr;
          Rasterizer = InstalledFaceOutliner(trueType);
          StandIn = true;
        }
      }
    }
  } else if (subtype == "TrueType" || subtype == "CIDFontType2") {
    if (!Descriptor) return;
    ReadMetrics();
    if (!buildOutliners) return;
    ReadEmbeddedProgram(false);
    if (!Rasterizer && subtype == "CIDFontType2" && IsJapan1(font)) UseJapaneseFace();
  } else if (subtype == "Type3") {
    if (!buildOutliners) return;
    auto outliner = std::make_unique<TPDFType3Rasterizer>();
    outliner->OnLookup = fCollection.OnLookup;
    outliner->OnDecryptStream = fCollection.OnDecryptStream;
    outliner->OnEncryptStream = fCollection.OnEncryptStream;
    outliner->LoadFont(&font);
    Rasterizer = std::move(outliner);
  }
}

void TFontLoad::UseInstalledFace(std::string_view subtype) {
  if (!fCollection.BuildOutliners || Rasterizer || subtype == "Type0") return;
  Rasterizer = InstalledFaceOutliner(StandInFace);
  StandIn = true;
  if (StandInFace)
    StandInFace->GetWidths(Names, Widths);
  else if (Rasterizer)
    TakeOutlinerAdvances();  // a CFF face (URW's clones)
}

void TFontLoad::TakeOutlinerAdvances() {
  for (std::size_t code = 0; code < Names.size(); ++code)
    if (const auto advance = Rasterizer->GlyphAdvance(Names[code])) Widths[code] = *advance;
}

void TFontLoad::FitStandInWidths() {
  if (!StandInFace || (Flags & kFlagSymbolic)) return;
  // The width of "m" tells a narrow face from the one standing in for it, as other readers tell it; an "m"
  // the Widths do not reach has only MissingWidth, which tells nothing of the face.
  const auto m = std::find(Names.begin(), Names.end(), "m");
  if (m == Names.end()) return;
  const auto code = static_cast<std::size_t>(m - Names.begin());
  if (!WidthsGiven[code]) return;
  TCodeStrings names;
  names[code] = "m";
  TCodeWidths faceWidths{};
  StandInFace->GetWidths(names, faceWidths);
  const double own = Widths[code];
  const double face = faceWidths[code];
  if (face > 0 && own > kNarrowestStandIn * face && own < kNarrowStandIn * face) StandInWidthScale = own / face;
}

TCodeStrings TFontLoad::TextNames() const {
  TCodeStrings names = Names;
  if (StandardGroup == kSymbolFontIndex) {
    // The glyph keys of Symbol are "U+" keys, which name no glyph of the glyph list.
    GetEncodingGlyphNames(kEncodingSymbol, names);
    ApplyDifferences(names, Differences);
  } else if (SymbolicDifferences) {
    GetEncodingGlyphNames(EncodingKind, names);
    ApplyDifferences(names, SymbolicDifferences);
  } else if (IsDingbats()) {
    // ZapfDingbats without a program of its own reads through its built-in encoding unless a base encoding
    // is named, as other readers take it; its a-names give characters through its own glyph list only.
    if (EncodingKind == kEncodingStandard && (StandardGroup == kDingbatsFontIndex || StandIn)) {
      GetDingbatsGlyphNames(names);
      ApplyDifferences(names, Differences);
    }
    for (std::string& name : names)
      if (const std::uint16_t unicode = DingbatsGlyphUnicode(name)) name = "uni" + IntToHexText(unicode, 4);
  }
  for (std::size_t code = 0; code < names.size(); ++code)
    if (!ProgramNames[code].empty()) names[code] = ProgramNames[code];
  return names;
}

void TFontLoad::ApplyNames() {
  ApplyDifferences(Names, Differences);
  if (StandardGroup == kSymbolFontIndex) {
    GetStandardWidths(StandardGroup, TextNames(), Widths);
  } else if (StandardGroup == kDingbatsFontIndex) {
    for (std::int32_t code = kFirstSymbolicCode; code <= kLastSymbolicCode; ++code)
      if (const std::int16_t width = kDingbatsCodeWidths[static_cast<std::size_t>(code - kFirstSymbolicCode)])
        Widths[static_cast<std::size_t>(code)] = width;
  } else {
    GetStandardWidths(StandardGroup, Names, Widths);
  }
  if (StandardGroup > 0 && StandardGroup < kSymbolFontIndex && StandardGlyphIndex(Names[kSpaceCode]) <= 0) {
    // A file that maps code 32 to .notdef (or to a name the font lacks) still means a space there, as other
    // readers take it.
    TCodeStrings space;
    space[kSpaceCode] = "space";
    TCodeWidths spaceWidths{};
    GetStandardWidths(StandardGroup, space, spaceWidths);
    Widths[kSpaceCode] = spaceWidths[kSpaceCode];
  }
  GlyphNamesToAnsi(TextNames(), AnsiTexts);
}

void TFontLoad::ReadWidthsAndCIDData(const TPDFDictionary& font, std::string_view subtype) {
  const TPDFNumeric* lastChar = Value<TPDFNumeric>(font, "LastChar");
  if (lastChar) LastChar = ClampedInt(std::min<std::int64_t>(lastChar->GetInteger(), 255));
  const bool type0 = subtype == "CIDFontType0";
  const bool type2 = subtype == "CIDFontType2";
  if (!type0 && !type2) {
    const TPDFNumeric* firstChar = Value<TPDFNumeric>(font, "FirstChar");
    const TPDFArray* widths = Value<TPDFArray>(font, "Widths");
    if (!widths) {
      // Without widths in the file, an embedded program's own advances count (hmtx, the charstrings'), as
      // other readers take them (a Symbol font embedded without Widths).
      if (Rasterizer && Descriptor && !StandIn) TakeOutlinerAdvances();
      return;
    }
    if (!firstChar || !lastChar) return;
    // Codes the array does not reach take MissingWidth, which is 0 when the descriptor has none, as other
    // readers take them.
    const TPDFNumeric* missingWidth = Descriptor ? Value<TPDFNumeric>(*Descriptor, "MissingWidth") : nullptr;
    Widths.fill(missingWidth ? missingWidth->GetValue() : 0);
    const std::int64_t first = firstChar->GetInteger();
    for (std::int32_t i = 0; i < widths->Count() && first + i <= LastChar; ++i) {
      if (first + i < 0) continue;
      const TPDFNumeric* width = pdf_cast<TPDFNumeric>(Lookup(widths->GetItem(i)));
      Widths[static_cast<std::size_t>(first + i)] = width ? width->GetValue() : 0;
      WidthsGiven.set(static_cast<std::size_t>(first + i));
    }
    return;
  }
  if (const TPDFDictionary* info = Value<TPDFDictionary>(font, "CIDSystemInfo")) {
    const TPDFString* registry = Value<TPDFString>(*info, "Registry");
    const TPDFString* ordering = Value<TPDFString>(*info, "Ordering");
    const TPDFNumeric* supplement = Value<TPDFNumeric>(*info, "Supplement");
    CIDSystemInfo = (registry ? registry->GetValue() : std::string()) + "-" +
                    (ordering ? ordering->GetValue() : std::string()) + "-" +
                    (supplement ? std::to_string(supplement->GetInteger()) : std::string());
  } else {
    CIDSystemInfo = "--";
  }
  const TPDFNumeric* dw = Value<TPDFNumeric>(font, "DW");
  const std::int32_t defaultWidth = dw ? ClampedInt(dw->GetInteger()) : kDefaultCIDWidth;
  if (type0 && FaceName.starts_with(kHeiseiKakuGo)) {
    // The table's own "Default" (0) follows the real one, which look-ups find first.
    CIDWidths = std::make_unique<TParvixStringList>();
    AddCIDWidth(*CIDWidths, kDefaultWidthEntry, defaultWidth);
    CIDWidths->AddStrings(*UnpackCIDWidths(HeiseiKakuGoPackedWidths()));
  } else if (const TPDFArray* w = Value<TPDFArray>(font, "W")) {
    CIDWidths = ParseCIDWidths(*w, defaultWidth, fCollection.OnLookup);
  } else {
    CIDWidths = std::make_unique<TParvixStringList>();
    AddCIDWidth(*CIDWidths, kDefaultWidthEntry, defaultWidth);
  }
  // A CFF program reached by glyph index (one in an OpenType font, or one not keyed by CIDs) takes its glyphs
  // through the map as a TrueType program does: the CIDs of such a program are not its glyph indices.
  const auto* cff = dynamic_cast<const TPDFType1Decoder*>(Rasterizer.get());
  if (type2 || (cff && cff->CharstringType == 2 && cff->GIDKeysReachIndices()))
    CIDToGIDMap = FontStreamData(font.GetValue("CIDToGIDMap"), fEvents);
  VerticalMetrics.Read(font, fCollection.OnLookup);
}

std::unique_ptr<TPDFFontCollectionData> TFontLoad::MakeRecord(std::int32_t objectNumber) {
  auto record = std::make_unique<TPDFFontCollectionData>();
  record->ObjectNumber = objectNumber;
  record->Widths = Widths;
  record->AnsiTexts = AnsiTexts;
  record->FaceName = FaceName;
  record->Rasterizer = std::move(Rasterizer);
  record->StandIn = StandIn;
  record->StandInWidthScale = StandInWidthScale;
  record->GlyphNames = Names;
  record->CIDWidths = std::move(CIDWidths);
  record->Ascent = Ascent;
  record->Descent = Descent;
  record->LastChar = LastChar;
  record->CIDToGIDMap = CIDToGIDMap;
  record->CIDSystemInfo = CIDSystemInfo;
  record->VerticalMetrics = VerticalMetrics;
  return record;
}

void TFontLoad::ReadEncodingCMap(const TPDFDictionary& font) {
  TPDFObject* encoding = font.GetValue("Encoding");
  if (const TPDFName* name = pdf_cast<TPDFName>(Lookup(encoding)))
    EncodingCMap = NamedEncodingCMap(name->GetValue());
  else if (pdf_cast<TPDFStream>(Lookup(encoding)))
    EncodingCMap = EmbeddedEncodingCMap(encoding, fEvents);
}

void TFontLoad::CompleteComposite(TPDFFontCollectionData& record) {
  record.IsComposite = true;
  record.EncodingName = EncodingName;
  record.OneByteCodes = EncodingOneByteCodes;
  record.EncodingCMap = EncodingCMap.Map;
  record.Vertical = EncodingCMap.Vertical;
  record.LoadError = EncodingCMap.Error;
  if (!record.LoadError.empty())
    fCollection.LoadErrors.push_back("font " + FaceName + ": " + record.LoadError);
  SymbolicOrComposite = true;
}

void TFontLoad::ReadTexts(const TPDFDictionary* font, TPDFFontCollectionData& record) {
  const std::string toUnicode = font ? FontStreamData(font->GetValue("ToUnicode"), fEvents) : std::string();
  const bool hasToUnicode = !toUnicode.empty();
  if (hasToUnicode) {
    bool oneByteCodes = false;
    record.ToUnicodeRanges.clear();
    ParseToUnicode(toUnicode, oneByteCodes, record.ToUnicodeRanges);
    // The codes of a composite font are as long as its encoding makes them: producers write ToUnicode maps with
    // a one-byte codespace for Identity-H fonts, whose two-byte codes would otherwise fall apart.
    if (!record.IsComposite) record.OneByteCodes = oneByteCodes;
  }
  // A ToUnicode map that leaves codes out leaves them to the glyph names.
  const TCodeStrings names = TextNames();
  TCodeWideStrings unicode;
  TCodeStrings ansi;
  GlyphNamesToUnicode(names, unicode);
  GlyphNamesToAnsi(names, ansi);
  if (hasToUnicode) ansi = ApplyToUnicodeAnsi(record.ToUnicodeRanges, ansi);
  // Nothing known about any code: every code stands for itself.
  const bool nothingKnown = std::all_of(ansi.begin(), ansi.end(), [](const std::string& text) {
    return text.empty() || text == std::string(1, '\0');
  });
  if (nothingKnown)
    for (std::size_t code = 0; code < unicode.size(); ++code) unicode[code] = std::u16string(1, static_cast<char16_t>(code));
  // No page shows a control character: a code below 32 whose text would be one (its own code, an unknown name)
  // reads as the name the program gives the glyph it draws, else as the gap its glyph leaves (a blank, or
  // nothing for a glyph without width), as other readers read it. What a ToUnicode map says stands.
  for (std::size_t code = 0; code < kFirstPrintableCode; ++code) {
    if (unicode[code].size() != 1 || unicode[code].front() >= kFirstPrintableCode) continue;
    unicode[code] = ProgramGlyphText(record, static_cast<std::uint32_t>(code));
    if (unicode[code].empty() && record.Widths[code] > 0) unicode[code] = u" ";
  }
  if (hasToUnicode && !nothingKnown) unicode = ApplyToUnicodeWide(record.ToUnicodeRanges, unicode);
  record.UnicodeTexts = std::move(unicode);
}

}  // namespace

void TPDFFontCollection::LoadFontRecord(TPDFObject* font, bool asDescendant) {
  TFontLoad load(*this);
  TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(LookupObject(font));
  const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(font);
  std::string subtype;
  if (dictionary) {
    if (const TPDFName* name = pdf_cast<TPDFName>(LookupObject(dictionary->GetValue("Subtype"))))
      subtype = name->GetValue();
    // A descendant that claims to be a Type 0 font again is read as a simple font: composites do not nest.
    if (asDescendant && subtype == "Type0") subtype.clear();
    load.ReadDescriptorAndEncoding(*dictionary, subtype == "Type0");
    load.ReadOutliner(*dictionary, subtype);
    if (subtype == "Type0") {
      load.ReadEncodingCMap(*dictionary);
      const TPDFArray* descendants = pdf_cast<TPDFArray>(LookupObject(dictionary->GetValue("DescendantFonts")));
      // Without its one descendant the font still gets a record of its own, with the defaults.
      LoadFontRecord(descendants && descendants->Count() == 1 ? descendants->GetItem(0) : nullptr, true);
    }
    load.UseInstalledFace(subtype);
    load.ApplyNames();
    load.ReadWidthsAndCIDData(*dictionary, subtype);
    load.FitStandInWidths();
  } else {
    GlyphNamesToAnsi(load.Names, load.AnsiTexts);
  }
  if (subtype == "Type0") {
    load.CompleteComposite(*Fonts.back());
  } else {
    Fonts.push_back(load.MakeRecord(reference ? reference->ObjectNumber() : 0));
  }
  load.ReadTexts(dictionary, *Fonts.back());
}

}  // namespace pvx
