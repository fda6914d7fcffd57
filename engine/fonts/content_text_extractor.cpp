#include "engine/fonts/content_text_extractor.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/core/annotation_appearance.h"
#include "engine/core/matrix.h"
#include "engine/core/pdf_chars.h"
#include "engine/core/pdf_numbers.h"
#include "engine/core/pdf_structure.h"
#include "engine/core/text_routines.h"
#include "engine/fonts/cid_widths.h"
#include "engine/fonts/font_streams.h"
#include "engine/fonts/type3_rasterizer.h"
#include "platform/os/ansi_code_page.h"

namespace pvx {

namespace {

constexpr std::int32_t kModeRunningText = 0;
constexpr std::int32_t kModeStringLines = 2;
constexpr std::u16string_view kLineBreak = u"\r\n";
constexpr std::int32_t kBlankCode = 32;
// Thousandths of an em taken for a blank whose width the font does not tell.
constexpr double kDefaultSpaceWidth = 280;
constexpr double kUnknownWidth = 750;
// Narrower than any real word space: such a blank width is taken as missing.
constexpr double kMinSpaceWidth = 100;
// Half of this, 0.15 em, parts words whatever the font's blank: a font with a wider blank (or one whose blank
// is not known) is not kerned by as much within a word, and readers part words there.
constexpr double kWidestWordSpace = 300;
// A q beyond this many saved user spaces saves nothing: content of endless q cannot exhaust memory.
constexpr std::size_t kMaxSavedMatrices = 10000;

bool IsContentWhiteSpace(char c) {
  return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The small tokenizer of the scan: strings and hexadecimal strings (or dictionaries, up to their first ">")
// as whole tokens, brackets alone, everything else up to white space or a delimiter that opens a token.
class TContentTokenizer {
public:
  explicit TContentTokenizer(std::string_view content) : fContent(content) {}

  // The next token; empty at the end of the content.
  std::string_view Next() {
    fPosition = SkipWhiteSpaceAndComments(fContent, fPosition);
    if (fPosition >= fContent.size()) return {};
    const std::size_t start = fPosition;
    const char first = fContent[fPosition];
    if (first == '(') {
      std::int64_t depth = 0;
      while (fPosition < fContent.size()) {
        const char c = fContent[fPosition++];
        if (c == '\\') {
          if (fPosition < fContent.size()) ++fPosition;
        } else if (c == '(') {
          ++depth;
        } else if (c == ')' && --depth == 0) {
          break;
        }
      }
    } else if (first == '<') {
      const std::size_t end = fContent.find('>', fPosition);
      fPosition = end == std::string_view::npos ? fContent.size() : end + 1;
    } else if (first == '[' || first == ']') {
      ++fPosition;
    } else {
      // A name ends the token before it too: producers write operators and names without a blank between
      // them ("]TJ/F1 9 Tf").
      for (++fPosition; fPosition < fContent.size(); ++fPosition) {
        const char c = fContent[fPosition];
        if (IsContentWhiteSpace(c) || c == '(' || c == '<' || c == '[' || c == ']' || c == '/' || c == '%') break;
      }
    }
    return fContent.substr(start, fPosition - start);
  }

  // Moves to the next "EI" (or the end): inline image data is no content.
  void SkipInlineImage() {
    const std::size_t end = fContent.find("EI", fPosition);
    fPosition = end == std::string_view::npos ? fContent.size() : end;
  }

private:
  std::string_view fContent;
  std::size_t fPosition = 0;
};

bool IsStringToken(std::string_view token) { return !token.empty() && (token[0] == '(' || token[0] == '<'); }

std::string DecodeStringToken(std::string_view token) {
  return token[0] == '(' ? TPDFStructure::DecodeLiteralString(token) : TPDFStructure::DecodeHexString(token);
}

bool EndsWithLineBreak(const std::u16string& text) { return text.ends_with(kLineBreak); }

// A colour component 0..1 as a byte, rounded half to even.
std::int32_t ColorByte(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<std::int32_t>(std::nearbyint(std::clamp(value, 0.0, 1.0) * 255));
}

// Blank lines the guesses made: a line break, a blank and a line break is one line break; three line breaks
// in a row are one (repeated, so that runs shrink by two); U+0000 is a blank; no blanks at either end.
std::u16string CleanUp(const std::u16string& text) {
  std::u16string joined;
  joined.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (EndsWithLineBreak(joined) && std::u16string_view(text).substr(i, 3) == u" \r\n") {
      i += 3;
      continue;
    }
    joined += text[i++];
  }
  std::u16string result;
  result.reserve(joined.size());
  for (std::size_t i = 0; i < joined.size();) {
    std::size_t breaks = 0;
    while (std::u16string_view(joined).substr(i + 2 * breaks, 2) == kLineBreak) ++breaks;
    if (breaks == 0) {
      result += joined[i] == u'\0' ? u' ' : joined[i];
      ++i;
      continue;
    }
    const std::size_t kept = breaks < 3 ? breaks : (breaks % 2 == 1 ? 1 : 2);
    for (std::size_t k = 0; k < kept; ++k) result += kLineBreak;
    i += 2 * breaks;
  }
  return TrimSpacesW(result);
}

// The state of one scan.
class TTextScan {
public:
  TTextScan(TPDFExtractor& extractor, std::int32_t mode, std::u16string& text)
      : fExtractor(extractor), fMode(mode), fText(text) {
    fWidths.fill(kUnknownWidth);
  }

  void Run(std::string_view content);

private:
  // op(1) is the token just before the operator.
  const std::string& Operand(std::size_t n) const { return fHistory[n - 1]; }
  static bool NumberOf(std::string_view token, double& value) {
    if (token.empty() || !IsNumberText(token)) return false;
    value = PDFTextToFloat(token);
    return true;
  }
  double NumberOr(std::size_t n, double fallback) const {
    double value = fallback;
    return NumberOf(Operand(n), value) ? value : fallback;
  }
  double TextWidth(std::string_view bytes) const;
  // The advance of one blank of the current font, with the spacing that goes with it.
  double BlankWidth() const;
  // How many character codes the bytes hold in the current font.
  std::size_t CodeCount(std::string_view bytes) const;
  bool IsOneByteCode(std::uint32_t code) const;
  // The Unicode text of a shown string; spaced puts a blank between the texts of its codes.
  std::u16string Decode(std::string_view bytes, bool spaced = false) const;
  // The least gap between words, in thousandths of an em: half the font's blank, at most 0.15 em.
  double WordGap() const { return std::min(fSpaceWidth, kWidestWordSpace) / 2; }
  double SpaceThreshold() const { return std::abs(WordGap() * fTmScale * fFontSize / 1000); }
  double LineThreshold() const { return std::abs(1.7 * fFontSize * fTmScale); }
  // Letters spaced by half a blank or more read as separate words, as a move of that much between strings.
  bool LettersSpaced() const { return fCharSpacing >= SpaceThreshold() && fCharSpacing > 0; }
  // A move between two shown strings that parts words: on the same line forward by half a blank or more, or
  // back by more than a line's height; a small step back only takes back the spacing after the last letter
  // (producers that letter-space a word in pieces move each piece's start so).
  bool IsWordGap(double move, double rise) const {
    if (std::abs(rise) >= LineThreshold() / 2) return std::abs(move) >= SpaceThreshold();
    return move >= SpaceThreshold() || move <= -LineThreshold() || StepsBackIntoBlank(-move);
  }
  // The punctuation of a composite (CJK) font keeps the blank half of its em, and typesetters set what follows
  // back into it, a word of another script or the next sentence: a step back of a fifth of that font's em
  // beyond the letter spacing after such a string parts words; less is kerning.
  bool StepsBackIntoBlank(double back) const {
    return fShownComposite && back >= std::abs(fShownEm) / 5 + std::abs(fShownCharSpacing);
  }
  // Notes the font of a string just placed, for StepsBackIntoBlank.
  void NoteShownFont() {
    fShownComposite = fCIDWidths != nullptr;
    fShownEm = fFontSize * fTmScale;
    fShownCharSpacing = fCharSpacing;
  }
  void AppendLineBreak() { fText += kLineBreak; }
  // Mode 0 appends the text of a shown string; mode 2 a line for it at (x, Y).
  void Show(const std::u16string& shown, double x);
  void ReadArray(TContentTokenizer& tokenizer);
  void SelectFont();
  void NextLine() {
    fX = fLineX;
    fY -= fLeading;
    fLineY = fY;
  }
  void MoveTextMatrix();
  void MoveText(bool setLeading);
  // Mode 0: the blank and line breaks the move to text about to be shown at (x, Y) stands for.
  void PlaceShownText(double x);
  // Notes that the text shown ends where the position now is.
  void EndShownText() { fEnd = TransformPoint(fCTM, {fX, fY}); }
  // cm: text placed in a user space of its own is measured from the last text on the page.
  void ConcatMatrix();
  // The width of the blank of the current composite font, in thousandths of an em: its CID's, when a code
  // of the font stands for a blank; the default otherwise.
  double CompositeSpaceWidth(const TPDFFontCollectionData& font) const;
  void HandleOperator(std::string_view token, TContentTokenizer& tokenizer);
  // The text of a form XObject, read with the form's resources where it has its own.
  void ShowForm(std::string_view name);

public:
  // The text of the appearances of the page's annotations that the screen shows, in list order, each in the
  // user space its placement gives it.
  void ShowAnnotations(const TPDFDictionary& page);

private:
  // The text of an annotation's normal appearance, its objects resolved through lookup.
  void ShowAppearance(const TPDFDictionary& annotation, const TPDFObjectLookupEvent& lookup);
  // The text of an opened form or appearance, apart from the text around it, read in a scan of its own that
  // starts in the user space ctm; the form is closed again afterwards.
  void ShowNested(const TPDFExtractor::TFormText* form, const TPDFMatrix& ctm);

  TPDFExtractor& fExtractor;
  std::int32_t fMode;
  std::u16string& fText;
  double fX = 0, fY = 0, fLineX = 0, fLineY = 0, fArrayStartX = 0;
  // Where the last shown text ended, on the page: a move is measured from there to where the next text
  // starts, however many positioning operators (a new Tm, then a Td from its origin, a new cm) lie between.
  TPDFPoint fEnd{0, 0};
  // The user space in force, and those that q saved.
  TPDFMatrix fCTM{1, 0, 0, 1, 0, 0};
  std::vector<TPDFMatrix> fSavedCTMs;
  // The last positioning operator since text was shown; its rules guess the blank and line breaks.
  enum class TMove { None, Tm, Td, TD };
  TMove fPendingMove = TMove::None;
  double fLeading = 0, fCharSpacing = 0, fWordSpacing = 0, fFontSize = 12, fTmScale = 1;
  std::int32_t fSpaceCode = kBlankCode;
  double fSpaceWidth = kDefaultSpaceWidth;
  TCodeWidths fWidths;
  // The widths by CID of the current font when it is composite, else nullptr: its codes are not its bytes.
  const std::vector<std::int32_t>* fCIDWidths = nullptr;
  // Whether the last shown string was in a composite font, and the em and letter spacing it was shown with.
  bool fShownComposite = false;
  double fShownEm = 0;
  double fShownCharSpacing = 0;
  std::string fBaseFont;
  std::string fCurrentString;
  // The text gathered from the last array. Blanks for word spaces and wide letter spacing go in as text:
  // as codes of the font they would break up the codes of a composite font, and a font without a blank
  // would show its stand-in code.
  std::u16string fArrayText;
  std::array<std::string, 6> fHistory;
  // Whether a font of this page is current: the collection's current font may still be another page's.
  bool fFontSelected = false;
  TPDFFontCollectionData* fFont = nullptr;
};

double TTextScan::TextWidth(std::string_view bytes) const {
  // Glyph widths are thousandths of the font size; character and word spacing are text space units already.
  double glyphs = 0;
  double spacing = 0;
  if (fCIDWidths) {
    // A composite font advances by its codes, each as wide as its CID's entry in the font's widths.
    const TPDFFontCollection& collection = *fExtractor.FontCollection;
    TParvixCodeList codes;
    collection.SplitCodes(bytes, codes);
    for (const std::uint32_t code : codes) {
      glyphs += (*fCIDWidths)[collection.CodeToCID(code)];
      spacing += fCharSpacing;
      // Word spacing is for the one-byte code 32 only.
      if (code == kBlankCode && IsOneByteCode(code)) spacing += fWordSpacing;
    }
  } else {
    for (const char byte : bytes) {
      const auto code = static_cast<std::uint8_t>(byte);
      glyphs += fWidths[code];
      spacing += fCharSpacing;
      if (code == fSpaceCode) spacing += fWordSpacing;
    }
  }
  return glyphs * fTmScale * fFontSize / 1000 + spacing;
}

double TTextScan::BlankWidth() const {
  if (!fCIDWidths) return TextWidth(std::string(1, static_cast<char>(fSpaceCode)));
  return fSpaceWidth * fTmScale * fFontSize / 1000 + fCharSpacing;
}

std::size_t TTextScan::CodeCount(std::string_view bytes) const {
  if (!fCIDWidths) return bytes.size();
  TParvixCodeList codes;
  fExtractor.FontCollection->SplitCodes(bytes, codes);
  return codes.size();
}

bool TTextScan::IsOneByteCode(std::uint32_t code) const {
  const TPDFFontCollectionData& font = *fExtractor.FontCollection->Current;
  // The codes under an encoding CMap are split by its own code lengths: a one-byte code is one it maps as such.
  return font.OneByteCodes ||
         (font.EncodingCMap && font.ToUnicodeRanges.empty() && font.EncodingCMap->HasCode(1, code));
}

std::u16string TTextScan::Decode(std::string_view bytes, bool spaced) const {
  std::u16string result;
  const auto append = [&](const std::u16string& piece) {
    if (spaced && !result.empty()) result += u' ';
    result += piece;
  };
  const TPDFFontCollection& collection = *fExtractor.FontCollection;
  if (!fFontSelected) {
    for (const char byte : bytes) append(AnsiToWide(fExtractor.StandardTexts[static_cast<std::uint8_t>(byte)]));
  } else if (collection.Current && collection.Current->IsComposite) {
    TParvixCodeList codes;
    collection.SplitCodes(bytes, codes);
    for (const std::uint32_t code : codes) append(collection.CodeToUnicode(static_cast<std::int32_t>(code)));
  } else {
    for (const char byte : bytes) append(collection.CodeToUnicode(static_cast<std::uint8_t>(byte)));
  }
  return result;
}

void TTextScan::Show(const std::u16string& shown, double x) {
  NoteShownFont();
  if (fMode == kModeRunningText) {
    fText += shown;
    return;
  }
  fText += AnsiToWide(FloatToPDFText(2, x) + "," + FloatToPDFText(2, fY) + "," + fExtractor.ColorText + "," +
                      FloatToPDFText(2, fFontSize) + ",\"" + fBaseFont + "\",\"");
  fText += WideReplaceText(shown, u"\"", u"\\\"", kReplaceAll);
  fText += u'"';
  fText += kLineBreak;
}

void TTextScan::ReadArray(TContentTokenizer& tokenizer) {
  fArrayStartX = fX;
  bool shows = false;
  for (std::string_view token = tokenizer.Next(); !token.empty() && token != "]"; token = tokenizer.Next()) {
    double number = 0;
    if (IsStringToken(token)) {
      if (!shows) PlaceShownText(fArrayStartX);
      shows = true;
      const std::string bytes = DecodeStringToken(token);
      const bool spaced = LettersSpaced();
      fArrayText += Decode(bytes, spaced);
      fX += TextWidth(bytes);
      // The blanks put between widely spaced letters count as the font's own.
      const std::size_t codes = CodeCount(bytes);
      if (spaced && codes > 1) fX += static_cast<double>(codes - 1) * BlankWidth();
      NoteShownFont();
    } else if (NumberOf(token, number)) {
      fX -= number * fTmScale * fFontSize / 1000;
      if (-number > WordGap() || StepsBackIntoBlank(number * fTmScale * fFontSize / 1000)) fArrayText += u' ';
    }
  }
  if (shows) EndShownText();
}

void TTextScan::SelectFont() {
  const std::string& name = Operand(2);
  // Resource keys were read with their #xx escapes decoded; so is the operand.
  const std::string resourceName = name.empty() ? std::string() : TPDFStructure::DecodeName(name.substr(1));
  if (fMode == kModeStringLines) fBaseFont = fExtractor.FindBaseFontName(resourceName);
  TPDFFontCollectionData* font = fExtractor.SelectFontResource(resourceName);
  if (!font) return;
  fFontSelected = true;
  fFont = font;
  fWidths = font->Widths;
  // A Type 3 font gives its widths in glyph space, which its FontMatrix maps to text space.
  if (const auto* type3 = dynamic_cast<const TPDFType3Rasterizer*>(font->Rasterizer.get()))
    for (double& width : fWidths) width *= 1000 / type3->GlyphUnitsPerTextUnit();
  fCIDWidths = font->IsComposite && font->CIDWidths ? &fExtractor.CIDWidthsOf(*font) : nullptr;
  fFontSize = NumberOr(1, 12);
  const TCodeStrings& texts = font->AnsiTexts;
  // A font whose codes end early shows a blank at code 255 whatever its texts say.
  bool blankAtLastCode = false;
  const auto isBlank = [&](std::size_t code) { return (code == 255 && blankAtLastCode) || texts[code] == " "; };
  fSpaceCode = kBlankCode;
  if (!isBlank(kBlankCode)) {
    // A font whose codes end early can still show a blank at its last code.
    blankAtLastCode = font->LastChar < 255;
    for (std::size_t code = 0; code < texts.size(); ++code)
      if (isBlank(code)) {
        fSpaceCode = static_cast<std::int32_t>(code);
        break;
      }
  }
  // A blank without width (some producers give the space glyph none, since they never show it) would
  // make every kerning step and every letter spacing a word break.
  const bool blank = fCIDWidths || isBlank(static_cast<std::size_t>(fSpaceCode));
  const double width = fCIDWidths ? CompositeSpaceWidth(*font) : fWidths[static_cast<std::size_t>(fSpaceCode)];
  fSpaceWidth = !blank || width == kUnknownWidth || width < kMinSpaceWidth ? kDefaultSpaceWidth : width;
}

double TTextScan::CompositeSpaceWidth(const TPDFFontCollectionData& font) const {
  const TPDFFontCollection& collection = *fExtractor.FontCollection;
  std::int64_t spaceCode = -1;
  for (const TPDFCMapEntry& entry : font.ToUnicodeRanges) {
    // A blank is a destination of one unit.
    if (entry.Values.size() != 1 || entry.Values.front() > kBlankCode ||
        kBlankCode - entry.Values.front() > entry.LastCode - entry.FirstCode)
      continue;
    spaceCode = entry.FirstCode + (kBlankCode - entry.Values.front());
    break;
  }
  if (spaceCode < 0 && font.ToUnicodeRanges.empty() && collection.CodeToUnicode(kBlankCode) == u" ")
    spaceCode = kBlankCode;
  if (spaceCode < 0) return kUnknownWidth;
  return (*fCIDWidths)[collection.CodeToCID(static_cast<std::uint32_t>(spaceCode))];
}

void TTextScan::MoveTextMatrix() {
  // Only a matrix that scales both axes alike, without rotation, gives the scale.
  if (Operand(5) == "0" && Operand(4) == "0" && Operand(3) == Operand(6)) fTmScale = NumberOr(6, 1.0);
  fX = NumberOr(2, 0);
  fY = NumberOr(1, 0);
  fLineX = fX;
  fLineY = fY;
  fPendingMove = TMove::Tm;
}

void TTextScan::ConcatMatrix() {
  std::array<double, 6> m{};
  for (std::size_t i = 0; i < m.size(); ++i)
    if (!NumberOf(Operand(6 - i), m[i])) return;
  const TPDFMatrix ctm = MultiplyMatrix({m[0], m[1], m[2], m[3], m[4], m[5]}, fCTM);
  // A flat space shows nothing to measure from.
  if (!InvertMatrix(ctm)) return;
  fCTM = ctm;
  if (fPendingMove == TMove::None) fPendingMove = TMove::Tm;
}

void TTextScan::MoveText(bool setLeading) {
  fX = NumberOr(2, 0) * fTmScale + fLineX;
  if (setLeading) {
    fLeading = -NumberOr(1, 0) * fTmScale;
    fY = fLineY - fLeading;
  } else {
    fY = NumberOr(1, 0) * fTmScale + fLineY;
  }
  fLineX = fX;
  fLineY = fY;
  fPendingMove = setLeading ? TMove::TD : TMove::Td;
}

void TTextScan::PlaceShownText(double x) {
  const TMove move = std::exchange(fPendingMove, TMove::None);
  if (move == TMove::None || fMode != kModeRunningText || EndsWithLineBreak(fText)) return;
  // The move on the page, measured in the user space of the text about to be shown (fCTM is never flat).
  const TPDFPoint start = TransformPoint(fCTM, {x, fY});
  const TPDFMatrix back = InvertMatrix(fCTM).value_or(TPDFMatrix{1, 0, 0, 1, 0, 0});
  const double dx = back.a * (start.x - fEnd.x) + back.c * (start.y - fEnd.y);
  const double dy = back.b * (start.x - fEnd.x) + back.d * (start.y - fEnd.y);
  const bool blank = move == TMove::TD ? dx >= BlankWidth() : IsWordGap(dx, dy);
  if (blank) fText += u' ';
  if (std::abs(dy) >= LineThreshold() / 2) AppendLineBreak();
  // A new text matrix a line's height away leaves an empty line either way; a move by Td only upwards.
  if ((move == TMove::Tm ? std::abs(dy) : dy) >= LineThreshold()) AppendLineBreak();
}

void TTextScan::HandleOperator(std::string_view token, TContentTokenizer& tokenizer) {
  if (token[0] == '(') {
    fCurrentString = TPDFStructure::DecodeLiteralString(token);
  } else if (token[0] == '<') {
    fCurrentString = TPDFStructure::DecodeHexString(token);
  } else if (token == "[") {
    ReadArray(tokenizer);
  } else if (token == "rg" || token == "g") {
    const bool gray = token == "g";
    const std::int32_t red = ColorByte(NumberOr(gray ? 1 : 3, 0));
    const std::int32_t green = gray ? red : ColorByte(NumberOr(2, 0));
    const std::int32_t blue = gray ? red : ColorByte(NumberOr(1, 0));
    fExtractor.ColorText = "#" + IntToHexText(blue * 65536 + green * 256 + red, 6);
  } else if (token == "BT") {
    // The text matrix starts at the origin of the user space.
    fX = fY = fLineX = fLineY = 0;
  } else if (token == "q") {
    if (fSavedCTMs.size() < kMaxSavedMatrices) fSavedCTMs.push_back(fCTM);
  } else if (token == "Q") {
    if (!fSavedCTMs.empty()) {
      fCTM = fSavedCTMs.back();
      fSavedCTMs.pop_back();
    }
  } else if (token == "cm") {
    ConcatMatrix();
  } else if (token == "Tf") {
    SelectFont();
  } else if (token == "Tj" || token == "'" || token == "\"") {
    if (token != "Tj") {
      // Both show their string on the next line, the double quote with its word and character spacing.
      if (token == "\"") {
        fWordSpacing = NumberOr(3, 0) * fTmScale;
        fCharSpacing = NumberOr(2, 0) * fTmScale;
      }
      NextLine();
      if (fMode == kModeRunningText && !EndsWithLineBreak(fText)) AppendLineBreak();
    }
    PlaceShownText(fX);
    Show(Decode(fCurrentString, LettersSpaced()), fX);
    fX += TextWidth(fCurrentString);
    EndShownText();
    fCurrentString.clear();
  } else if (token == "TJ") {
    Show(fArrayText, fArrayStartX);
    fArrayText.clear();
  } else if (token == "TL") {
    fLeading = NumberOr(1, 0) * fTmScale;
  } else if (token == "Tw") {
    fWordSpacing = NumberOr(1, 0) * fTmScale;
  } else if (token == "Tc") {
    fCharSpacing = NumberOr(1, 0) * fTmScale;
  } else if (token == "Tm") {
    MoveTextMatrix();
  } else if (token == "Td" || token == "TD") {
    MoveText(token == "TD");
  } else if (token == "T*") {
    NextLine();
    if (fMode == kModeRunningText) AppendLineBreak();
  } else if (token == "ID") {
    tokenizer.SkipInlineImage();
  } else if (token == "Do") {
    ShowForm(Operand(1));
  }
}

void TTextScan::ShowForm(std::string_view name) {
  if (name.size() < 2 || name[0] != '/') return;
  ShowNested(fExtractor.OpenForm(TPDFStructure::DecodeName(name.substr(1))), TPDFMatrix{1, 0, 0, 1, 0, 0});
}

void TTextScan::ShowAnnotations(const TPDFDictionary& page) {
  if (!fExtractor.OnLookupOnce) {
    ForEachShownAnnotation(page, false, fExtractor.OCGStates, fExtractor.OnLookup, [this](TPDFDictionary& annotation) {
      ShowAppearance(annotation, fExtractor.OnLookup);
    });
    return;
  }
  // What is parsed for one annotation goes once it is read; the list of annotations stays for the walk.
  const TPDFIndRef* list = pdf_cast<TPDFIndRef>(page.GetValue("Annots"));
  std::vector<TPDFObject*> parsed;
  const auto releaseParsed = [&parsed]() {
    for (TPDFObject* object : parsed) object->Structure()->ReleaseWhole(object);
    parsed.clear();
  };
  const TPDFObjectLookupEvent lookup = [this, list, &parsed](TPDFIndRef* reference) -> TPDFObject* {
    if (!reference) return nullptr;
    if (list && reference->ObjectNumber() == list->ObjectNumber()) return fExtractor.LookupObject(reference);
    TPDFObject* object = fExtractor.OnLookupOnce(reference);
    if (object) parsed.push_back(object);
    return object;
  };
  ForEachShownAnnotation(page, false, fExtractor.OCGStates, lookup, [&](TPDFDictionary& annotation) {
    ShowAppearance(annotation, lookup);
    releaseParsed();
  });
  releaseParsed();
}

void TTextScan::ShowAppearance(const TPDFDictionary& annotation, const TPDFObjectLookupEvent& lookup) {
  const std::optional<TAnnotationAppearance> appearance = NormalAppearance(annotation, lookup);
  if (appearance) ShowNested(fExtractor.OpenAppearance(appearance->Reference), appearance->Placement);
}

void TTextScan::ShowNested(const TPDFExtractor::TFormText* form, const TPDFMatrix& ctm) {
  if (!form) return;
  struct TScope {
    TPDFExtractor& Extractor;
    TPDFDictionary* Resources;
    TPDFDictionary* Fonts;
    ~TScope() {
      Extractor.OpenForms.pop_back();
      Extractor.SetResources(*Resources);
      Extractor.FontDictionary = Fonts;
    }
  } scope{fExtractor, fExtractor.PageResources, fExtractor.FontDictionary};
  if (form->Resources) fExtractor.SetResources(*form->Resources);
  // The form's text stands apart from the text around it.
  if (fMode == kModeRunningText && !fText.empty() && !EndsWithLineBreak(fText)) AppendLineBreak();
  TTextScan nested(fExtractor, fMode, fText);
  nested.fCTM = ctm;
  nested.Run(form->Content);
  if (fMode == kModeRunningText && !fText.empty() && !EndsWithLineBreak(fText)) AppendLineBreak();
  // The form selected fonts of its own.
  if (fFontSelected) fExtractor.FontCollection->Current = fFont;
}

void TTextScan::Run(std::string_view content) {
  TContentTokenizer tokenizer(content);
  for (std::string_view token = tokenizer.Next(); !token.empty(); token = tokenizer.Next()) {
    HandleOperator(token, tokenizer);
    std::move_backward(fHistory.begin(), fHistory.end() - 1, fHistory.end());
    fHistory[0] = token == "[" ? "]" : std::string(token);
  }
}

}  // namespace

TPDFExtractor::TPDFExtractor(TPDFDictionary& resources, TPDFFontCollection& fontCollection)
    : PageResources(&resources), FontCollection(&fontCollection) {}

void TPDFExtractor::ExtractText(std::string_view content, std::int32_t mode, std::u16string& text) {
  text.clear();
  if (mode != kModeRunningText && mode != kModeStringLines) return;
  FontDictionary = pdf_cast<TPDFDictionary>(LookupObject(PageResources->GetValue("Font")));
  OpenForms.clear();
  FormTexts.clear();
  FormsLeft = kMaxFormsPerPage;
  FormBytesLeft = kMaxFormBytesPerPage;
  ColorText = "#000000";
  GetEncodingGlyphNames(kEncodingStandard, GlyphNames);
  GlyphNamesToAnsi(GlyphNames, StandardTexts);
  TTextScan scan(*this, mode, text);
  scan.Run(content);
  if (Page) scan.ShowAnnotations(*Page);
  text = CleanUp(text);
}

void TPDFExtractor::SetResources(TPDFDictionary& resources) {
  PageResources = &resources;
  FontDictionary = pdf_cast<TPDFDictionary>(LookupObject(resources.GetValue("Font")));
  // The names of the cache are those of the resources just left.
  BaseFontCacheKeys.Clear();
  BaseFontCacheNames.Clear();
}

const TPDFExtractor::TFormText* TPDFExtractor::OpenForm(std::string_view name) {
  const TPDFDictionary* xobjects = pdf_cast<TPDFDictionary>(LookupObject(PageResources->GetValue("XObject")));
  // A form is an indirect object; only through references can forms show one another in a circle.
  return OpenStream(xobjects ? pdf_cast<TPDFIndRef>(xobjects->GetValue(name)) : nullptr, false);
}

const TPDFExtractor::TFormText* TPDFExtractor::OpenAppearance(TPDFIndRef* reference) {
  return OpenStream(reference, true);
}

const TPDFExtractor::TFormText* TPDFExtractor::OpenStream(TPDFIndRef* reference, bool appearance) {
  if (!reference || std::ssize(OpenForms) >= kMaxFormDepth || (!appearance && FormsLeft <= 0)) return nullptr;
  const std::int32_t number = reference->ObjectNumber();
  // A form that shows itself, directly or further down, is read once.
  if (std::find(OpenForms.begin(), OpenForms.end(), number) != OpenForms.end()) return nullptr;
  auto found = FormTexts.find(number);
  if (found == FormTexts.end()) {
    TFormText form;
    const TPDFStream* stream = pdf_cast<TPDFStream>(LookupObject(reference));
    const TPDFName* subtype = stream ? pdf_cast<TPDFName>(stream->Dictionary()->GetValue("Subtype")) : nullptr;
    form.IsForm = stream && (appearance || (subtype && subtype->GetValue() == "Form"));
    if (form.IsForm) {
      ReadFontStream(reference, {OnLookup, OnDecryptStream, OnEncryptStream}, [&form, this](TPDFStream& data) {
        form.Content = data.GetDecodedData(FormBytesLeft);
      });
      form.Resources = pdf_cast<TPDFDictionary>(LookupObject(stream->Dictionary()->GetValue("Resources")));
    }
    found = FormTexts.emplace(number, std::move(form)).first;
  }
  const TFormText& form = found->second;
  if (!form.IsForm || std::ssize(form.Content) > FormBytesLeft) return nullptr;
  if (!appearance) --FormsLeft;
  FormBytesLeft -= std::ssize(form.Content);
  OpenForms.push_back(number);
  return &form;
}

const std::vector<std::int32_t>& TPDFExtractor::CIDWidthsOf(const TPDFFontCollectionData& font) {
  std::vector<std::int32_t>& table = CIDWidthTables[&font];
  if (table.empty() && font.CIDWidths) table = CIDWidthTable(*font.CIDWidths);
  return table;
}

TPDFObject* TPDFExtractor::LookupObject(TPDFObject* object) const { return pvx::LookupObject(object, OnLookup); }

std::string TPDFExtractor::FindBaseFontName(std::string_view resourceName) {
  const std::int32_t cached = BaseFontCacheKeys.IndexOf(resourceName);
  if (cached >= 0) return BaseFontCacheNames.Get(cached);
  std::string baseFont;
  if (const TPDFDictionary* fonts = pdf_cast<TPDFDictionary>(LookupObject(PageResources->GetValue("Font"))))
    if (const TPDFDictionary* font = pdf_cast<TPDFDictionary>(LookupObject(fonts->GetValue(resourceName))))
      if (const TPDFName* name = pdf_cast<TPDFName>(LookupObject(font->GetValue("BaseFont")))) baseFont = name->GetValue();
  BaseFontCacheKeys.Add(resourceName);
  BaseFontCacheNames.Add(baseFont);
  return baseFont;
}

TPDFFontCollectionData* TPDFExtractor::SelectFontResource(std::string_view resourceName) {
  TPDFObject* entry = FontDictionary ? FontDictionary->GetValue(resourceName) : nullptr;
  if (TPDFIndRef* reference = pdf_cast<TPDFIndRef>(entry)) {
    FontCollection->SelectFont(reference);
    return FontCollection->Current;
  }
  TPDFDictionary* direct = pdf_cast<TPDFDictionary>(entry);
  if (!direct) return nullptr;
  FontCollection->LoadDirectFont(direct);
  return FontCollection->Current;
}

}  // namespace pvx
