// Text operators: the text state, font selection and shown strings drawn as glyph outlines (or, for Type 3
// fonts, as nested runs of their glyph procedures).
#include <cmath>

#include "engine/core/pdf_numbers.h"
#include "engine/core/cmap_files.h"
#include "engine/fonts/cid_widths.h"
#include "engine/fonts/font_collection.h"
#include "engine/fonts/glyph_keys.h"
#include "engine/fonts/simple_truetype_rasterizer.h"
#include "engine/fonts/type3_rasterizer.h"
#include "engine/images/device_units.h"
#include "engine/render/renderer.h"

namespace pvx {

namespace {

constexpr std::string_view kNotdefGlyph = ".notdef";

constexpr TPDFMatrix Translation(double x, double y) { return {1, 0, 0, 1, x, y}; }

std::string DecodeShownString(std::string_view operand) {
  return operand.front() == '(' ? TPDFStructure::DecodeLiteralString(operand)
                                : TPDFStructure::DecodeHexString(operand);
}

bool IsShownString(std::string_view operand) {
  return !operand.empty() && (operand.front() == '(' || operand.front() == '<');
}

}  // namespace

void TPDFRenderer::DoTextOperator(std::string_view op) {
  TPDFGraphicsState& state = fRun->State;
  const auto nextLine = [&state]() {
    state.TextLineMatrix = MultiplyMatrix(Translation(0, -state.Leading), state.TextLineMatrix);
    state.TextMatrix = state.TextLineMatrix;
  };
  if (op == "BT") {
    state.TextMatrix = state.TextLineMatrix = Translation(0, 0);
  } else if (op == "Tc") {
    state.CharSpacing = PopNumber();
  } else if (op == "Tw") {
    state.WordSpacing = PopNumber();
  } else if (op == "Tz") {
    state.HorizontalScaling = PopNumber();
  } else if (op == "TL") {
    state.Leading = PopNumber();
  } else if (op == "Ts") {
    state.TextRise = PopNumber();
  } else if (op == "Tr") {
    state.TextRenderMode = RoundToPixel(PopNumber());
  } else if (op == "Tf") {
    state.FontSize = PopNumber();
    state.FontName = PopOperand();
    SelectStateFont();
  } else if (op == "Td" || op == "TD") {
    const double ty = PopNumber();
    const double tx = PopNumber();
    state.TextLineMatrix = MultiplyMatrix(Translation(tx, ty), state.TextLineMatrix);
    state.TextMatrix = state.TextLineMatrix;
    if (op == "TD") state.Leading = -ty;
  } else if (op == "Tm") {
    state.TextMatrix = state.TextLineMatrix = PopMatrix();
  } else if (op == "T*") {
    nextLine();
  } else if (op == "Tj") {
    fRun->ArrayCount = 1;
    ShowText();
  } else if (op == "TJ") {
    if (fRun->ArrayCount > 0) ShowText();
  } else if (op == "'") {
    nextLine();
    fRun->ArrayCount = 1;
    ShowText();
  } else if (op == "\"") {
    const std::string_view shown = PopOperand();
    const double charSpacing = PopNumber();
    const double wordSpacing = PopNumber();
    nextLine();
    state.CharSpacing = charSpacing;
    state.WordSpacing = wordSpacing;
    PushOperand(shown);
    fRun->ArrayCount = 1;
    ShowText();
  }
}

void TPDFRenderer::SelectStateFont() {
  const std::string& name = fRun->State.FontName;
  FontCollection->OnDecryptStream = OnDecrypt;
  FontCollection->OnEncryptStream = OnEncrypt;
  if (name.ends_with(" R") && Structure) {
    if (TPDFIndRef* reference = pdf_cast<TPDFIndRef>(Structure->ParseObject(name))) FontCollection->SelectFont(reference);
    return;
  }
  TPDFObject* entry = ResourceEntry("Font", name);
  if (TPDFIndRef* reference = pdf_cast<TPDFIndRef>(entry)) FontCollection->SelectFont(reference);
  else if (TPDFDictionary* direct = pdf_cast<TPDFDictionary>(entry)) FontCollection->LoadDirectFont(direct);
}

void TPDFRenderer::ShowText() {
  if (Kind == TPDFRenderKind::Text) FeedTextFunnel();
  else DrawTextOutlines();
}

void TPDFRenderer::DrawTextOutlines() {
  TRun& run = *fRun;
  TPDFGraphicsState& state = run.State;
  TPDFFontCollectionData* font = FontCollection->Current;
  if (!font || state.FontSize == 0) return;
  TPDFGenericCanvas* target = PathTarget();
  if (!target) {
    run.ArrayCount = 0;
    return;
  }
  target->BeginPath();
  TPDFFontRasterizer* rasterizer = font->Rasterizer.get();
  TPDFType3Rasterizer* type3 = dynamic_cast<TPDFType3Rasterizer*>(rasterizer);
  const double scale = rasterizer ? rasterizer->GetGlyphScale() : 1;
  const std::vector<std::string_view> operands = ArrayOperands();
  const TSavedMatrix saved(Matrix);

  const double units = EnterGlyphSpace(type3);
  const double size = std::fabs(state.FontSize);
  // Advances and glyph positions are counted in the program's own units (1000 / scale of them per text unit),
  // where the rasterizer places its glyphs, for composite fonts as for simple ones. Horizontal scaling is in
  // the glyph matrix already and reaches the text matrix once, when the advance moves it.
  const double programScale = rasterizer && scale != 0 ? scale : 1;
  const double rise = state.TextRise * units / size / programScale;
  const double spacingUnits = type3 ? type3->GlyphUnitsPerTextUnit() : units;
  // A composite font written vertically counts t down the column instead of along the line.
  const bool vertical = font->IsComposite && font->Vertical;
  // The installed face standing in for a CID font without a program is asked for characters, not glyphs.
  const bool byCharacter = dynamic_cast<const TPDFSimpleTrueTypeRasterizer*>(rasterizer) != nullptr;

  // Masks are made while the string is shown: its fill state must be in place before.
  const bool masks = PaintsGlyphMasks(rasterizer, type3);
  if (masks) fGlyphCache.Begin(*run.Canvas);
  // A Type 3 glyph is painted by its procedure, which the invisible modes (3, and 7 that only clips) must not run.
  const bool invisibleType3 = type3 && (state.TextRenderMode == 3 || state.TextRenderMode == 7);
  // A stand-in face for a narrow one draws its glyphs narrower about their origins.
  const double narrow = font->StandInWidthScale;
  const TPDFMatrix glyphMatrix = narrow != 1 ? MultiplyMatrix(TPDFMatrix{narrow, 0, 0, 1, 0, 0}, Matrix) : Matrix;
  const auto drawGlyph = [&](std::string_view key, double x, double y) {
    // The .notdef of a stand-in face is its own box, not the font's: other readers draw nothing there.
    if (!run.Painting || !rasterizer || invisibleType3 || (font->StandIn && key == kNotdefGlyph)) return;
    if (masks) {
      fGlyphCache.AddGlyph(*rasterizer, glyphMatrix, x / narrow, y, key);
      return;
    }
    if (!type3) {
      rasterizer->DrawGlyph(*target, glyphMatrix, x / narrow, y, key);
      return;
    }
    DrawType3Glyph(*type3, key, x, y);
    // The procedure may have selected other fonts; a font written directly in /Font has no number to find.
    FontCollection->Current = font;
  };

  double t = 0;
  for (const std::string_view operand : operands) {
    if (IsShownString(operand)) {
      const std::string bytes = DecodeShownString(operand);
      if (font->IsComposite) {
        TParvixCodeList codes;
        std::vector<std::int32_t> widths;
        FontCollection->SplitCodes(bytes, codes, &widths);
        const std::string& map = font->CIDToGIDMap;
        for (std::size_t i = 0; i < codes.size(); ++i) {
          const std::uint32_t code = codes[i];
          const std::uint16_t cid = FontCollection->CodeToCID(code, widths[i]);
          const std::size_t at = std::size_t{cid} * 2;
          const std::int32_t glyph = at + 1 < map.size() ? static_cast<std::uint8_t>(map[at]) * 256 +
                                                               static_cast<std::uint8_t>(map[at + 1])
                                                         : cid;
          const std::string key = byCharacter     ? CharacterKey(*font, cid, code)
                                  : font->StandIn ? StandInKey(code, glyph)
                                                  : "GID:" + std::to_string(glyph);
          double advance = units;
          const bool known = FindCIDWidth(*font, cid, advance);
          if (vertical) {
            // The glyph hangs from its vertical origin; the pen moves down the column.
            const TCIDVerticalMetric metric = font->VerticalMetrics.Metric(cid, advance);
            drawGlyph(key, -metric.OriginX / programScale, t - metric.OriginY / programScale + rise);
            // Character spacing adds to the (negative) advance: a positive one closes the column up.
            t += (metric.Advance + state.CharSpacing * units / size) / programScale;
            continue;
          }
          if (known) advance += state.CharSpacing * units / size;
          drawGlyph(key, t, rise);
          t += advance / programScale;
        }
      } else {
        for (const char c : bytes) {
          const auto b = static_cast<std::uint8_t>(c);
          double advance = size * font->Widths[b] / state.FontSize + state.CharSpacing * spacingUnits / size;
          if (b == 32) advance += state.WordSpacing * spacingUnits / size;
          const TPDFPoint origin = type3 ? type3->GlyphOrigin(t, state.TextRise / size) : TPDFPoint{t, rise};
          drawGlyph(font->GlyphNames[b], origin.x, origin.y);
          t += advance / programScale;
        }
      }
    } else if (scale != 0) {
      double adjustment = PDFTextToFloat(operand) * units / 1000 / scale;
      if (type3) adjustment *= type3->GlyphUnitsPerTextUnit();
      t -= adjustment;
    }
  }
  AdvanceTextMatrix(t, scale, type3, vertical);
  // The text path is painted with the transformation of the content.
  Matrix = saved.Saved;
  run.ArrayCount = 0;
  if (!masks) {
    // Type 3 glyphs are painted by their procedures and never reach the text path: their text clips nothing,
    // as other readers take it, instead of clipping everything away.
    PaintTextPath(!type3);
    return;
  }
  fGlyphCache.End();
  run.Canvas->EndPath();
}

bool TPDFRenderer::PaintsGlyphMasks(const TPDFFontRasterizer* rasterizer, const TPDFType3Rasterizer* type3) {
  TRun& run = *fRun;
  const TPDFGraphicsState& state = run.State;
  if (Kind == TPDFRenderKind::EPS || !rasterizer || type3 || !run.Canvas || state.TextRenderMode != 0) return false;
  if (state.FillTiling || PaintsPattern(state.FillPattern)) return false;
  ApplyFillState(1);
  return run.Canvas->PaintsCoverageMasks();
}

std::string TPDFRenderer::CharacterKey(const TPDFFontCollectionData& font, std::uint16_t cid, std::uint32_t code) {
  const std::u16string text = CollectionCIDToUnicode(font.CIDSystemInfo, cid);
  // A CID its collection does not know is taken for the character itself, as codes of UCS-2 CMaps are.
  return CIDGlyphKey(text.empty() ? code : text.front());
}

std::string TPDFRenderer::StandInKey(std::uint32_t code, std::int32_t glyph) const {
  const std::u16string text = FontCollection->CodeToUnicode(static_cast<std::int32_t>(code));
  // The face's own glyph of the character the code stands for; without one, the glyph index as it is.
  if (text.empty() || text.front() == 0) return GIDGlyphKey(glyph);
  return UnicodeGlyphKey(text.front());
}

double TPDFRenderer::EnterGlyphSpace(const TPDFType3Rasterizer* type3, bool lineOnly) {
  const TPDFGraphicsState& state = fRun->State;
  const double units = type3 ? 1 : 1000;
  Matrix = MultiplyMatrix(state.TextMatrix, Matrix);
  if (type3) Matrix = MultiplyMatrix(lineOnly ? type3->LineMatrix() : type3->FontMatrix, Matrix);
  const double k = state.FontSize / units;
  Matrix = MultiplyMatrix(TPDFMatrix{k * state.HorizontalScaling / 100, 0, 0, k, 0, 0}, Matrix);
  return units;
}

void TPDFRenderer::AdvanceTextMatrix(double t, double glyphScale, const TPDFType3Rasterizer* type3, bool vertical) {
  TPDFGraphicsState& state = fRun->State;
  const double size = std::fabs(state.FontSize);
  // Horizontal scaling stretches lines, not columns.
  const double horizontal = vertical ? 1 : state.HorizontalScaling / 100;
  // A Type 3 glyph unit reaches text space through the font matrix, which the glyphs are drawn with too.
  const double textPerUnit = type3 ? type3->FontMatrix.a : (glyphScale != 0 ? glyphScale : 1) / 1000;
  const double shift = size * t * textPerUnit * horizontal;
  state.TextMatrix = MultiplyMatrix(vertical ? Translation(0, shift) : Translation(shift, 0), state.TextMatrix);
}

bool TPDFRenderer::FindCIDWidth(const TPDFFontCollectionData& font, std::uint16_t code, double& width) {
  if (!font.CIDWidths) return false;
  std::int32_t index = font.CIDWidths->IndexOf("CID:" + std::to_string(code));
  if (index < 0) index = font.CIDWidths->IndexOf(kDefaultWidthEntry);
  if (index < 0) return false;
  width = CIDWidthAt(*font.CIDWidths, index);
  return true;
}

void TPDFRenderer::DrawType3Glyph(TPDFType3Rasterizer& rasterizer, std::string_view key, double x, double y) {
  TRun& run = *fRun;
  SaveGraphicsState();
  DefaultResources = run.Resources;
  {
    const TSavedMatrix saved(Matrix);
    Matrix = MultiplyMatrix(Translation(x, y), Matrix);
    UseInheritedState = true;
    InheritedState = run.State;
    // A glyph's picture is drawn where it lies, as a glyph's outline is.
    const bool wholePixels = run.Canvas && run.Canvas->ImagesOnWholePixels();
    if (run.Canvas) run.Canvas->SetImagesOnWholePixels(false);
    ExecuteContent(run.Canvas, rasterizer.FontDict, nullptr, rasterizer.GetCharProc(key));
    if (run.Canvas) run.Canvas->SetImagesOnWholePixels(wholePixels);
    RestoreGraphicsState(false);
  }
}

void TPDFRenderer::PaintTextPath(bool clips) {
  TRun& run = *fRun;
  const std::int32_t mode = run.State.TextRenderMode;
  const bool fill = mode == 0 || mode == 2 || mode == 4 || mode == 6;
  const bool stroke = mode == 1 || mode == 2 || mode == 5 || mode == 6;
  if (Kind == TPDFRenderKind::EPS) {
    PaintEPSPath(stroke, fill, false);
    return;
  }
  TPDFPicasso& canvas = *run.Canvas;
  if (stroke) ApplyStrokeState();
  if (fill) ApplyFillState(1);
  if (clips && mode >= 4 && mode <= 7) canvas.MarkClip(1);
  if (fill && stroke) canvas.FillStrokePath();
  else if (fill) canvas.FillPath();
  else if (stroke) canvas.StrokePath();
  else if (mode == 7) canvas.EndPath();
}

}  // namespace pvx
