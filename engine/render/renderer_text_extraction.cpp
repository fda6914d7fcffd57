// Shown strings in text extraction: runs of Unicode text with their boxes, keys and character starts,
// handed to the text funnel instead of being drawn.
#include <algorithm>
#include <cmath>

#include "engine/core/pdf_numbers.h"
#include "engine/fonts/font_collection.h"
#include "engine/fonts/text_funnel.h"
#include "engine/fonts/type3_rasterizer.h"
#include "engine/render/renderer.h"

namespace pvx {

namespace {

// "#" and the red, green and blue bytes of a colour value in upper-case hexadecimal.
std::string FunnelColorKey(std::int32_t color) {
  // The lowest byte is red, so 0x336699 gives #996633; a byte above blue would be dropped.
  const auto value = static_cast<std::uint32_t>(color);
  return "#" + IntToHexText(static_cast<std::int32_t>(value & 0xFF), 2) +
         IntToHexText(static_cast<std::int32_t>((value >> 8) & 0xFF), 2) +
         IntToHexText(static_cast<std::int32_t>((value >> 16) & 0xFF), 2);
}

}  // namespace

// Turns the operands of one show operator into runs for the funnel. Glyph starts are counted along
// the line in the space EnterGlyphSpace sets up; text gathers in pending until a number, a blank
// or wide spacing ends the run. Funnel must be set, since it is dereferenced as soon as there is a
// font and a nonzero size.
void TPDFRenderer::FeedTextFunnel() {
  TRun& run = *fRun;
  TPDFGraphicsState& state = run.State;
  TPDFFontCollectionData* font = FontCollection->Current;
  if (!font || state.FontSize == 0) return;
  TPDFTextFunnel& funnel = *Funnel;
  TPDFFontRasterizer* rasterizer = font->Rasterizer.get();
  TPDFType3Rasterizer* type3 = dynamic_cast<TPDFType3Rasterizer*>(rasterizer);
  const double scale = rasterizer ? rasterizer->GetGlyphScale() : 1;
  double ascent = font->Ascent;
  double descent = funnel.BaselineBoxes ? 0 : font->Descent;
  // An ascent above 1500 is taken to be in the font program's units and scaled. Ascent 1800,
  // descent -400 and scale 0.5 give 900 and -200; with BaselineBoxes, where the box starts at the
  // baseline, the ascent becomes 700 instead.
  if (ascent > 1500) {
    descent *= scale;
    ascent *= scale;
    if (funnel.BaselineBoxes) ascent = scale * (font->Ascent + font->Descent);
  }
  const std::vector<std::string_view> operands = ArrayOperands();
  const TSavedMatrix saved(Matrix);

  const double units = EnterGlyphSpace(type3, true);
  const double size = std::fabs(state.FontSize);
  const double horizontal = state.HorizontalScaling / 100;
  // The text size on the device is the length of one em pointing up, measured after the whole
  // transformation, so rotation does not change it: 12 units of text under a page scale of 2 give
  // 24 at any angle.
  const TPDFPoint origin = TransformPoint({0, 0});
  const TPDFPoint top = TransformPoint({0, units});
  const double deviceSize = std::hypot(top.x - origin.x, top.y - origin.y);
  // The rise is in text space and must become glyph units: a rise of 3 at size 12 is 250 of 1000
  // units.
  const double y = descent + state.TextRise * (type3 ? type3->GlyphUnitsPerTextUnitUp() : units) / size;
  const double spacingUnits = type3 ? type3->GlyphUnitsPerTextUnit() : units;
  const double height = ascent - descent;
  // The render mode is not consulted here: stroked and invisible text is fed too, keyed by the
  // fill colour.
  const std::string colorKey = FunnelColorKey(state.FillColor);
  const std::string& fontKey = font->FaceName;
  const bool split = funnel.SplitAtBlanks;
  // This must come after EnterGlyphSpace, because the column is placed with the Matrix set there;
  // saved puts the old one back on return.
  if (font->IsComposite && font->Vertical) {
    FeedVerticalText(*font, operands, colorKey, deviceSize, units, scale);
    return;
  }

  double advance = 0;     // P: where the next glyph starts
  double runStart = 0;    // R: where the pending run begins
  double lastSpacing = 0;  // S: the spacing the last glyph's advance included
  std::u16string pending;
  // Holds one entry for each UTF-16 unit of pending, so the two are always filled and cleared
  // together.
  std::vector<double> pendingAdvances;
  // Uses runStart as it stands and leaves it alone: the caller moves it afterwards, or the next
  // run would begin where this one did.
  const auto emit = [&](std::u16string_view text, std::span<const double> advances, double width) {
    funnel.AddText(Matrix, text, colorKey, fontKey, deviceSize, runStart, y, width, height, advances);
  };
  const auto emitPending = [&](double width) {
    emit(pending, pendingAdvances, width);
    pending.clear();
    pendingAdvances.clear();
  };
  // The starts of a text's units: all 0 but the last, which is where the glyph starts.
  const auto startsOf = [&advance](std::u16string_view text) {
    // A glyph at 500 that stands for two units gives 0 and 500. It reads advance, so it must run
    // before the glyph's width is added.
    std::vector<double> starts(text.size(), 0);
    if (!starts.empty()) starts.back() = advance;
    return starts;
  };
  const auto append = [&](std::u16string_view text) {
    pending += text;
    const std::vector<double> starts = startsOf(text);
    pendingAdvances.insert(pendingAdvances.end(), starts.begin(), starts.end());
  };
  // Used only when CharSpacing is above 1. Nothing is appended to pending then, so clearing it
  // loses no text.
  const auto emitOwnRun = [&](std::u16string_view text, double width) {
    const std::vector<double> starts = startsOf(text);
    emit(text, starts, width);
    pending.clear();
    pendingAdvances.clear();
  };

  // With SplitAtBlanks a blank ends the pending run and starts no run of its own.
  const auto endAtBlank = [&](bool blank, double width) {
    if (!blank || !split) return false;
    if (!pending.empty()) emitPending(advance - runStart - lastSpacing);
    // Past the first check split is true, so this passes false.
    funnel.SetJoinAllowed(!split);
    runStart = advance + width;
    return true;
  };

  for (const std::string_view operand : operands) {
    if (operand.empty()) continue;
    if (operand.front() != '(' && operand.front() != '<') {
      if (!pending.empty()) {
        emitPending(advance - runStart - lastSpacing);
        funnel.SetJoinAllowed(true);
        runStart = advance - lastSpacing;
      }
      if (scale != 0) {
        double adjustment = PDFTextToFloat(operand) * units / 1000 * horizontal;
        if (type3) {
          adjustment /= scale;
          adjustment *= type3->GlyphUnitsPerTextUnit();
        }
        // The number is subtracted: at 1000 units and 100 percent scaling, -250 puts the next
        // glyph 250 units further on, and the next run starts there.
        advance -= adjustment;
        runStart = advance;
      }
      continue;
    }
    const std::string bytes = operand.front() == '(' ? TPDFStructure::DecodeLiteralString(operand)
                                                     : TPDFStructure::DecodeHexString(operand);
    if (font->IsComposite) {
      TParvixCodeList codes;
      FontCollection->SplitCodes(bytes, codes);
      std::vector<std::u16string> texts;
      texts.reserve(codes.size());
      // The whole string is looked up before any of it is fed, so a code without text, or with a
      // control character, leaves out the string as a whole and not just its tail.
      bool unmapped = false;
      for (const std::uint32_t code : codes) {
        texts.push_back(FontCollection->CodeToUnicode(static_cast<std::int32_t>(code)));
        if (texts.back().empty() || texts.back().front() < u' ') unmapped = true;
      }
      if (unmapped) continue;
      for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::u16string& text = texts[i];
        const bool blank = text == u" ";
        lastSpacing = 0;
        double width = units;
        // Without a width entry the glyph counts as one em and gets no character spacing, as when
        // it is drawn.
        if (FindCIDWidth(*font, FontCollection->CodeToCID(codes[i]), width)) {
          lastSpacing = state.CharSpacing * units / size;
          width += lastSpacing;
        }
        if (!endAtBlank(blank, width)) {
          if (state.CharSpacing > 1) {
            // A blank comes here only when split is off, so this passes true in either case.
            funnel.SetJoinAllowed(blank ? !split : true);
            emitOwnRun(text, advance - runStart + width);
            funnel.SetJoinAllowed(!split);
            runStart = advance + width;
          } else {
            append(text);
          }
        }
        advance += width;
      }
    } else {
      for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        const std::u16string text = FontCollection->CodeToUnicode(b);
        const bool blank = text == u" ";
        // Spacing of 0.6 at size 12 is 50 of 1000 units, so a glyph 500 wide advances by 550.
        lastSpacing = state.CharSpacing * spacingUnits / size;
        if (blank) lastSpacing += state.WordSpacing * spacingUnits / size;
        const double width = size * font->Widths[b] / state.FontSize + lastSpacing;
        if (state.WordSpacing > 1 && !pending.empty() && blank) {
          // advance still stands at the blank, so the run ends where the blank starts; the next
          // begins past it, and the blank itself goes into no run.
          emitPending(advance - runStart);
          funnel.SetJoinAllowed(true);
          runStart = advance + width;
        } else if (!endAtBlank(blank, width)) {
          if (state.CharSpacing > 1) {
            emitOwnRun(text, advance - runStart + width);
            funnel.SetJoinAllowed(true);
            runStart = advance + width;
          } else if (state.WordSpacing > 1 && blank) {
            // The blank starts no run.
            runStart = advance + width;
          } else {
            append(text);
          }
        }
        // Moved last, since the branches above take advance as this glyph's start and advance +
        // width as the next one's.
        advance += width;
      }
    }
  }
  // The last glyph's spacing is not part of the box: two glyphs of 500 with 50 each end at 1100,
  // but the run is 1050 wide.
  if (!pending.empty() && (pending != u" " || !split)) emitPending(advance - runStart - lastSpacing);
  AdvanceTextMatrix(advance, scale, type3);
  run.ArrayCount = 0;
}

// Expects Matrix to be in glyph space already. It moves the text matrix and clears the operand
// count itself, because the caller returns straight after it.
void TPDFRenderer::FeedVerticalText(const TPDFFontCollectionData& font, const std::vector<std::string_view>& operands,
                                    const std::string& colorKey, double deviceSize, double units, double scale) {
  TRun& run = *fRun;
  const TPDFGraphicsState& state = run.State;
  const double size = std::fabs(state.FontSize);
  // The whole shown text is one column piece going down from the text position: t counts down the column.
  double t = 0;
  std::u16string text;
  for (const std::string_view operand : operands) {
    if (operand.empty()) continue;
    if (operand.front() != '(' && operand.front() != '<') {
      // t is negative down the column, so a positive number lengthens it: at scale 1, 100 takes t
      // from -1000 to -1100.
      if (scale != 0) t -= PDFTextToFloat(operand) * units / 1000 / scale;
      continue;
    }
    const std::string bytes = operand.front() == '(' ? TPDFStructure::DecodeLiteralString(operand)
                                                     : TPDFStructure::DecodeHexString(operand);
    TParvixCodeList codes;
    FontCollection->SplitCodes(bytes, codes);
    for (const std::uint32_t code : codes) {
      const std::u16string unicode = FontCollection->CodeToUnicode(static_cast<std::int32_t>(code));
      // A code without readable text adds nothing to the text, yet its advance below still counts,
      // so the column keeps its length.
      if (!unicode.empty() && unicode.front() >= u' ') text += unicode;
      const std::uint16_t cid = FontCollection->CodeToCID(code);
      double width = units;
      FindCIDWidth(font, cid, width);
      // An advance of -1000 with spacing 0.6 at size 12 moves t by -950.
      t += font.VerticalMetrics.Metric(cid, width).Advance + state.CharSpacing * units / size;
    }
  }
  // A column one em wide around the text position, from it down to where the text ends.
  Funnel->AddVerticalText(Matrix, text, colorKey, font.FaceName, deviceSize, -units / 2, std::min(t, 0.0), units,
                          std::fabs(t));
  AdvanceTextMatrix(t, scale, nullptr, true);
  run.ArrayCount = 0;
}

}  // namespace pvx
