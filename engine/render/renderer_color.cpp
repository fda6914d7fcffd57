// Colour operators, shadings and graphics-state dictionaries: which colour-space object a content means,
// made once and found again, and the colour value, PostScript text and pattern of the fill and the stroke.
#include <charconv>

#include "engine/core/cancel_flag.h"
#include "engine/images/axial_pattern.h"
#include "engine/images/indexed_color_space.h"
#include "engine/images/lab_color_space.h"
#include "engine/images/object_reading.h"
#include "engine/images/tint_color_spaces.h"
#include "engine/images/device_units.h"
#include "engine/render/blend_scan.h"
#include "engine/render/renderer.h"

namespace pvx {

namespace {

// The identifier after a space family ("Separation12" with "Separation" gives 12); -1 when there is none.
std::int64_t SpaceIdentifier(std::string_view space, std::string_view family) {
  if (!space.starts_with(family)) return -1;
  std::int64_t id = -1;
  const std::string_view digits = space.substr(family.size());
  // A parse that stops early is rejected by the end check: "Separation12x" reads 12 but leaves the
  // x, so it gives -1, as does a number too large for 64 bits.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  return error == std::errc() && end == digits.data() + digits.size() ? id : -1;
}

// Turns a space string back into its object: "Lab2" gives the third entry of LabSpaces. Null for
// another family or an index out of range lets ApplyColor use the lookup itself as the test for a
// branch. The number is a position in the vector, so entries must not be removed or reordered
// while a graphics state still holds such a string.
template <class T>
T* SpaceById(const std::vector<std::unique_ptr<T>>& spaces, std::string_view space, std::string_view family) {
  const std::int64_t id = SpaceIdentifier(space, family);
  return id >= 0 && static_cast<std::size_t>(id) < spaces.size() ? spaces[static_cast<std::size_t>(id)].get() : nullptr;
}

}  // namespace

TPDFDictionary* TPDFRenderer::ResourceDictionary(std::string_view category) const {
  if (!fRun || !fRun->Resources) return nullptr;
  return pdf_cast<TPDFDictionary>(ResolveObject(fRun->Resources->GetValue(category)));
}

// The operand keeps its leading slash, and one without it finds nothing. The entry comes back
// unresolved, possibly still a reference, so callers pass it through ResolveObject.
TPDFObject* TPDFRenderer::ResourceEntry(std::string_view category, std::string_view operand) const {
  TPDFDictionary* entries = operand.starts_with('/') ? ResourceDictionary(category) : nullptr;
  return entries ? entries->GetValue(TPDFStructure::DecodeName(operand.substr(1))) : nullptr;
}

std::string TPDFRenderer::ResolveColorSpace(std::string_view name) {
  // These names are answered before the resources are searched, so a resource entry called
  // DeviceRGB, for example, does not replace the device space.
  if (name == "/DeviceRGB" || name == "/DeviceGray" || name == "/DeviceCMYK" || name == "/Pattern")
    return std::string(name.substr(1));
  return ColorSpaceText(ResolveObject(ResourceEntry("ColorSpace", name)), name);
}

// The answer is a string the graphics state can hold and copy: a device name, "Pattern", or a
// family followed by an index into that family's vector. ApplyColor later finds the object again
// from that string.
std::string TPDFRenderer::ColorSpaceText(TPDFObject* entry, std::string_view name) {
  if (const TPDFName* device = pdf_cast<TPDFName>(entry)) {
    const std::string& text = device->GetValue();
    if (text == "DeviceRGB" || text == "DeviceGray" || text == "DeviceCMYK") return text;
  }
  TPDFArray* array = pdf_cast<TPDFArray>(entry);
  const TPDFName* family = array && array->Count() > 0 ? pdf_cast<TPDFName>(array->GetItem(0)) : nullptr;
  // Reached by an entry that is neither one of the three device names nor an array starting with a
  // name. Colours set in it then take three operands.
  if (!family) return "DeviceRGB";
  const std::string& kind = family->GetValue();
  if (kind == "ICCBased") {
    TPDFStream* profile = pdf_cast<TPDFStream>(ResolveObject(array->GetItem(1)));
    if (!profile) return "DeviceRGB";
    // Only the alternate space is used to work out colours, and no object is made for the profile.
    // ApplyColor has no branch for "ICCBased", so that answer becomes DeviceRGB.
    const std::string alternate = ICCBasedAlternateName(profile, OnLookup);
    return alternate == "ICCBased" ? "DeviceRGB" : alternate;
  }
  if (kind == "Separation") {
    for (std::size_t i = SeparationSpaces.size(); i-- > 0;)
      if (SeparationSpaces[i]->ResourceName() == name) return "Separation" + std::to_string(i);
    auto space = std::make_unique<TPDFSeparationColorSpace>(*ColorManager);
    space->OnLookup = OnLookup;
    space->LoadFromArray(array, std::string(name));
    SeparationSpaces.push_back(std::move(space));
    return "Separation" + std::to_string(SeparationSpaces.size() - 1);
  }
  if (kind == "Lab") {
    auto space = std::make_unique<TPDFLabColorSpace>();
    space->OnLookup = OnLookup;
    space->LoadFromArray(array);
    LabSpaces.push_back(std::move(space));
    return "Lab" + std::to_string(LabSpaces.size() - 1);
  }
  if (kind == "DeviceN") {
    auto space = std::make_unique<TPDFDeviceNColorSpace>(*ColorManager);
    space->OnLookup = OnLookup;
    space->LoadFromArray(array, std::string(name));
    DeviceNSpaces.push_back(std::move(space));
    return "DeviceN" + std::to_string(DeviceNSpaces.size() - 1);
  }
  if (kind == "Indexed") return IndexedSpaceText(array, name);
  if (kind == "CalGray") return "DeviceGray";
  if (kind == "Pattern") return "Pattern";
  // Families not tested above, such as CalRGB, are read as plain RGB.
  return "DeviceRGB";
}

void TPDFRenderer::DoColorSpaceOperator(bool fill) {
  const std::string_view name = PopOperand();
  std::string space = ResolveColorSpace(name);
  // The pattern base is set while the space string can still be read, because the last statement
  // moves it into the state. Any space other than Pattern clears the base, so none is left over
  // from an earlier choice.
  TPDFGraphicsState& state = fRun->State;
  (fill ? state.FillPatternBase : state.StrokePatternBase) = space == "Pattern" ? PatternBaseSpace(name) : "";
  (fill ? state.FillSpace : state.StrokeSpace) = std::move(space);
}

void TPDFRenderer::DoPatternColor(bool fill) {
  std::string& space = fill ? fRun->State.FillSpace : fRun->State.StrokeSpace;
  // The pattern name is the last operand, so it is popped before DoColor runs. Accepting the
  // "Pattern:" prefix lets a second name replace the first without choosing the space again:
  // "Pattern:/P1" becomes "Pattern:/P2". In other spaces the operands are left as they are for
  // DoColor.
  if (space == "Pattern" || space.starts_with("Pattern:")) space = "Pattern:" + std::string(PopOperand());
  DoColor(fill);
}

void TPDFRenderer::DoDeviceColor(bool fill, std::string_view space) {
  (fill ? fRun->State.FillSpace : fRun->State.StrokeSpace) = space;
  DoColor(fill);
}

void TPDFRenderer::DoColor(bool fill) {
  // Returns before anything is popped or changed, so the colours set by DoUncolouredGlyph hold for
  // the rest of the glyph's procedure.
  if (fRun->Uncoloured) return;
  const std::string space = fill ? fRun->State.FillSpace : fRun->State.StrokeSpace;
  ApplyColor(fill, space, [this] { return PopNumber(); });
}

// A glyph that d1 declares uncoloured is a shape: what its procedure fills and what it strokes are both
// painted in the colour the text is shown in, the stroke colour for text that is only stroked, else the fill
// colour.
void TPDFRenderer::DoUncolouredGlyph() {
  TRun& run = *fRun;
  // Set even when the run has no procedure; from here on DoColor ignores colour operators in this
  // run.
  run.Uncoloured = true;
  if (run.Procedure.empty()) return;
  TPDFGraphicsState& state = run.State;
  // Modes 1 and 5 are stroke, and stroke plus clip, the two that show text without filling it.
  const bool stroked = state.TextRenderMode == 1 || state.TextRenderMode == 5;
  // Copies one way only, so both sides end up equal: in mode 1 with a red stroke and a black fill,
  // both become red. Colour, text, pattern, tiling, space and base must all be copied together, or
  // one side would mix values from two paints.
  const auto paintWith = [stroked](auto& fill, auto& stroke) {
    if (stroked) fill = stroke;
    else stroke = fill;
  };
  paintWith(state.FillColor, state.StrokeColor);
  paintWith(state.FillColorText, state.StrokeColorText);
  paintWith(state.FillPattern, state.StrokePattern);
  paintWith(state.FillTiling, state.StrokeTiling);
  paintWith(state.FillSpace, state.StrokeSpace);
  paintWith(state.FillPatternBase, state.StrokePatternBase);
}

// Components come from next last first, as they leave the operand stack. Both pattern pointers of
// the chosen side are cleared first, so a plain colour replaces an earlier pattern. A bare
// "Pattern" space matches no branch and does nothing more than that.
void TPDFRenderer::ApplyColor(bool fill, const std::string& space, const std::function<double()>& next) {
  TPDFGraphicsState& state = fRun->State;
  std::int32_t& color = fill ? state.FillColor : state.StrokeColor;
  std::string& text = fill ? state.FillColorText : state.StrokeColorText;
  (fill ? state.FillPattern : state.StrokePattern) = nullptr;
  (fill ? state.FillTiling : state.StrokeTiling) = nullptr;
  if (space == "DeviceRGB") {
    // Separate declarators run from left to right, which fixes the popping order. Calling next()
    // directly as function arguments would leave that order to the compiler.
    const double b = next(), g = next(), r = next();
    color = ColorManager->RGBToColor({r, g, b});
    text = FormatPSNumber(r) + FormatPSNumber(g) + FormatPSNumber(b) + "setrgbcolor";
  } else if (space == "DeviceCMYK") {
    const double k = next(), y = next(), m = next(), c = next();
    color = ColorManager->RGBToColor(ColorManager->CMYKToRGB({c, m, y, k}));
    text = FormatPSNumber(c) + FormatPSNumber(m) + FormatPSNumber(y) + FormatPSNumber(k) + "setcmykcolor";
  } else if (space == "DeviceGray") {
    const double gray = next();
    // Limited to 0..1: a level outside would spill into the neighbouring channels.
    color = RoundToPixel(ClampUnit(gray) * 255) * 65793;
    text = FormatPSNumber(gray) + "setgray";
  } else if (TPDFSeparationColorSpace* separation = SpaceById(SeparationSpaces, space, "Separation")) {
    // One object serves both fill and stroke, so its colour and text are copied out at once,
    // before another SetTint replaces them.
    separation->SetTint(next());
    color = separation->CurrentColor();
    text = separation->CurrentText();
  } else if (TPDFDeviceNColorSpace* deviceN = SpaceById(DeviceNSpaces, space, "DeviceN")) {
    TPDFDeviceNColor tints(static_cast<std::size_t>(std::max(deviceN->ColorantCount(), 0)));
    // Filled from the back because the last tint is popped first; with three colorants the order
    // is tints[2], tints[1], tints[0].
    for (std::size_t i = tints.size(); i-- > 0;) tints[i] = next();
    deviceN->SetTints(tints);
    color = deviceN->CurrentColor();
    text = deviceN->CurrentText();
  } else if (TPDFLabColorSpace* lab = SpaceById(LabSpaces, space, "Lab")) {
    const double b = next(), a = next(), l = next();
    color = lab->LabToColor({l, a, b}, *ColorManager);
  } else if (TPDFIndexedColorSpace* indexed = SpaceById(IndexedSpaces, space, "Indexed")) {
    // The single operand is the palette index. The components it gives are then applied as a
    // colour of the base space, in the same state fields.
    const std::vector<double> components = indexed->Components(next());
    std::size_t left = components.size();
    // Handed out from the back to imitate the operand stack: {1, 0.5, 0} over DeviceRGB gives b 0,
    // g 0.5, r 1. Missing components read as 0.
    ApplyColor(fill, indexed->Base(), [&] { return left > 0 ? components[--left] : 0.0; });
  } else if (space.starts_with("Pattern:")) {
    TPVXPattern* pattern = FindPattern(std::string_view(space).substr(8));
    (fill ? state.FillPattern : state.StrokePattern) = pattern;
    // A name that FindPattern cannot turn into a pattern is tried as a tiling; success skips the
    // white below.
    if (!pattern && SelectTilingPattern(fill, std::string_view(space).substr(8))) return;
    // A fill with no usable pattern turns white, while a stroke keeps its previous colour.
    if (!pattern && fill) color = 0xFFFFFF;
  }
}

TPVXPattern* TPDFRenderer::FindPattern(std::string_view name) {
  if (!fRun || !fRun->Resources || !name.starts_with('/')) return nullptr;
  TPDFObject* entry = ResourceEntry("Pattern", name);
  TPDFObject* dictionary = pdf_cast<TPDFDictionary>(ResolveObject(entry));
  // An entry under Pattern that is not a dictionary gives null here, and ApplyColor then tries it
  // as a tiling. Shadings are searched only when Pattern has no such name, which is how the
  // operand of sh gets here.
  if (!entry) {
    // A mesh shading is a stream.
    entry = ResourceEntry("Shading", name);
    TPDFObject* shading = ResolveObject(entry);
    if (pdf_cast<TPDFDictionary>(shading) || pdf_cast<TPDFStream>(shading)) dictionary = shading;
  }
  if (!dictionary) return nullptr;
  // Matched by the source object rather than the name, so one name in two resource dictionaries
  // can stand for two patterns.
  for (std::size_t i = Patterns.size(); i-- > 0;)
    if (Patterns[i]->Source() == dictionary) return Patterns[i].get();
  auto pattern = std::make_unique<TPVXPattern>(*ColorManager);
  pattern->OnLookup = OnLookup;
  pattern->Cancelled = Cancelled;
  pattern->LoadFromObject(dictionary);
  // A mesh left unfinished by a cancel is not kept for later.
  if (IsCancelled(Cancelled)) return nullptr;
  Patterns.push_back(std::move(pattern));
  // The renderer owns the pattern and the state holds a plain pointer. Growing the vector moves
  // the owning pointers but not the patterns.
  return Patterns.back().get();
}

void TPDFRenderer::DoShading() {
  TRun& run = *fRun;
  // sh paints with the shading but leaves the fill colour as it was, for the text and paths after it.
  struct TSavedFill {
    explicit TSavedFill(TPDFGraphicsState& state) : Target(state), Saved(state) {}
    // Runs on every return below, and restores only the fill fields.
    ~TSavedFill() {
      Target.FillSpace = std::move(Saved.FillSpace);
      Target.FillColor = Saved.FillColor;
      Target.FillColorText = std::move(Saved.FillColorText);
      Target.FillPattern = Saved.FillPattern;
      Target.FillTiling = Saved.FillTiling;
      Target.FillPatternBase = std::move(Saved.FillPatternBase);
    }
    TSavedFill(const TSavedFill&) = delete;
    TSavedFill& operator=(const TSavedFill&) = delete;
    TPDFGraphicsState& Target;
    TPDFGraphicsState Saved;
  } saved(run.State);
  run.State.FillSpace = "Pattern:" + std::string(PopOperand());
  DoColor(true);
  // By now the operand is popped and the pattern looked up, even when nothing will be drawn.
  if (Kind == TPDFRenderKind::EPS || !run.Canvas) return;
  // A shading that cannot be painted paints nothing rather than a block of the fill colour.
  if (!PaintsPattern(run.State.FillPattern)) return;
  ApplyFillState(1);
  // A shading painted by sh lies in the user space in force.
  run.Canvas->SetMatrix(Matrix);
  // sh has no path of its own, so the current clip bounds what it covers.
  if (run.Painting) run.Canvas->FillClipArea();
}

void TPDFRenderer::DoExtGState() {
  const std::string_view name = PopOperand();
  TPDFDictionary* parameters = pdf_cast<TPDFDictionary>(ResolveObject(ResourceEntry("ExtGState", name)));
  if (!parameters) return;
  // Type may be absent, but a different one rejects the whole dictionary.
  if (parameters->GetValue("Type") && parameters->GetTypeName() != "ExtGState") return;
  TPDFGraphicsState& state = fRun->State;
  for (std::int32_t i = 0; i < parameters->Count(); ++i) {
    const TPDFDictionaryEntry entry = parameters->GetEntry(i);
    if (!entry.Key) continue;
    const std::string& key = entry.Key->GetValue();
    TPDFObject* value = ResolveObject(entry.Value);
    const TPDFNumeric* number = pdf_cast<TPDFNumeric>(value);
    if (key == "BM") {
      state.BlendMode = BlendModeOf(value, OnLookup);
    } else if (key == "SMask") {
      TPDFDictionary* mask = pdf_cast<TPDFDictionary>(value);
      // A value that is not a dictionary, such as the name None, removes the mask in force.
      state.SoftMask = mask ? LoadSoftMask(mask) : nullptr;
    } else if (key == "Font") {
      TPDFArray* font = pdf_cast<TPDFArray>(value);
      if (font && font->Count() == 2 && pdf_cast<TPDFIndRef>(font->GetItem(0)) &&
          pdf_cast<TPDFNumeric>(font->GetItem(1))) {
        // The font is given by reference and not by resource name, so the reference's text serves
        // as FontName. Name and size must both be set before SelectStateFont.
        state.FontName = font->GetItem(0)->SaveToString();
        state.FontSize = pdf_cast<TPDFNumeric>(font->GetItem(1))->GetValue();
        SelectStateFont();
      }
    } else if (!number) {
      continue;
    } else if (key == "LW") {
      state.LineWidth = number->GetValue();
    } else if (key == "LC") {
      state.LineCap = RoundToPixel(number->GetValue());
    } else if (key == "LJ") {
      state.LineJoin = RoundToPixel(number->GetValue());
    } else if (key == "ML") {
      state.MiterLimit = number->GetValue();
    } else if (key == "CA") {
      state.StrokeAlpha = number->GetValue();
    } else if (key == "ca") {
      state.FillAlpha = number->GetValue();
    }
  }
}

}  // namespace pvx
