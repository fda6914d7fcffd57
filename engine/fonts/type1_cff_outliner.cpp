#include "engine/fonts/type1_cff_outliner.h"

#include "engine/core/pdf_numbers.h"
#include "engine/fonts/type1_charstrings.h"
#include "engine/fonts/type2_charstrings.h"

namespace pvx {

namespace {

// Reads the arguments of one command entry in order; a missing or malformed argument reads as 0.
class TEntryArguments {
public:
  explicit TEntryArguments(std::string_view entry) {
    const std::size_t open = entry.find('(');
    if (open != std::string_view::npos) fRest = entry.substr(open + 1);
  }

  double Next() {
    if (fRest.empty()) return 0;
    const std::size_t end = fRest.find_first_of(",)");
    const std::string_view text = fRest.substr(0, end);
    fRest = end == std::string_view::npos ? std::string_view() : fRest.substr(end + 1);
    return PDFTextToFloat(text);
  }

private:
  std::string_view fRest;
};

std::string_view EntryName(std::string_view entry) { return entry.substr(0, entry.find('(')); }

// Walks a command list into glyph-space path commands. The current point starts at the origin; every move
// closes the subpath before it.
class TOutlineRecorder {
public:
  explicit TOutlineRecorder(TPDFGenericShape& shape) : fShape(shape) {}

  // True when the list held "endchar".
  bool Record(const std::vector<std::string>& commands) {
    bool found = false;
    for (const std::string& entry : commands) {
      const std::string_view name = EntryName(entry);
      TEntryArguments arguments(entry);
      if (name == "hsbw") {
        fSbx = arguments.Next();
        if (!fAccent) {
          fX = fSbx;
          fY = 0;
        }
      } else if (name == "sbw") {
        fSbx = arguments.Next();
        fSby = arguments.Next();
        if (!fAccent) {
          fX = fSbx;
          fY = fSby;
        }
      } else if (name == "rmoveto") {
        const double dx = arguments.Next();
        MoveBy(dx, arguments.Next());
      } else if (name == "hmoveto") {
        MoveBy(arguments.Next(), 0);
      } else if (name == "vmoveto") {
        MoveBy(0, arguments.Next());
      } else if (name == "setcurrentpoint") {
        fX = arguments.Next();
        fY = arguments.Next();
      } else if (name == "rlineto") {
        fX += arguments.Next();
        fY += arguments.Next();
        fShape.LineTo(fX, fY);
      } else if (name == "rrcurveto") {
        CurveBy(arguments);
      } else if (name == "flex") {
        // The reference point only shifts the first control point.
        const double dx0 = arguments.Next();
        const double dy0 = arguments.Next();
        fX += dx0;
        fY += dy0;
        CurveBy(arguments);
        CurveBy(arguments);
      } else if (name == "t2flex") {
        CurveBy(arguments);
        CurveBy(arguments);
      } else if (name == "closepath") {
        fShape.ClosePath();
      } else if (name == "endchar") {
        found = true;
      } else if (name == "seac") {
        fAccent = true;
        arguments.Next();
        fX = arguments.Next() + fSbx;
        fY = arguments.Next() + fSby;
      }
    }
    return found;
  }

private:
  void MoveBy(double dx, double dy) {
    fShape.ClosePath();
    fX += dx;
    fY += dy;
    fShape.MoveTo(fX, fY);
  }

  void CurveBy(TEntryArguments& arguments) {
    const double x1 = fX + arguments.Next();
    const double y1 = fY + arguments.Next();
    const double x2 = x1 + arguments.Next();
    const double y2 = y1 + arguments.Next();
    fX = x2 + arguments.Next();
    fY = y2 + arguments.Next();
    fShape.CurveTo(x1, y1, x2, y2, fX, fY);
  }

  TPDFGenericShape& fShape;
  double fX = 0, fY = 0;
  double fSbx = 0, fSby = 0;
  bool fAccent = false;
};

}  // namespace

TPDFType1Decoder::TPDFType1Decoder() { FontDict = Structure.NewDictionary(); }

TPDFType1Decoder::~TPDFType1Decoder() = default;

bool TPDFType1Decoder::BuildGlyphCommands(std::string_view glyphKey) {
  if (const auto cached = CommandCache.find(glyphKey); cached != CommandCache.end()) {
    Commands = cached->second;
    return true;
  }
  const bool found = CharstringType == 2 ? BuildType2Commands(glyphKey) : BuildType1Commands(glyphKey);
  CommandCache.emplace(std::string(glyphKey), Commands);
  return found;
}

std::optional<double> TPDFType1Decoder::GlyphAdvance(std::string_view glyphKey) {
  if (GetCharString(glyphKey).empty()) return std::nullopt;
  BuildGlyphCommands(glyphKey);
  for (const std::string& entry : Commands) {
    const std::string_view name = EntryName(entry);
    if (name != "hsbw" && name != "sbw") continue;
    TEntryArguments arguments(entry);
    arguments.Next();
    if (name == "sbw") arguments.Next();
    return arguments.Next() * GlyphScale;
  }
  return std::nullopt;
}

bool TPDFType1Decoder::BuildType1Commands(std::string_view glyphKey) {
  return TType1Interpreter(*this).BuildType1Commands(glyphKey);
}

bool TPDFType1Decoder::BuildType2Commands(std::string_view glyphKey) {
  return TType2Interpreter(*this).BuildType2Commands(glyphKey);
}

bool TPDFType1Decoder::DrawGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, double x, double y,
                                 std::string_view glyphKey) {
  const TPDFMatrix scaled =
      GlyphScale != 1.0 ? MultiplyMatrix(TPDFMatrix{GlyphScale, 0, 0, GlyphScale, 0, 0}, matrix) : matrix;
  bool found = true;
  auto cached = ShapeCache.find(glyphKey);
  if (cached == ShapeCache.end()) {
    cached = ShapeCache.emplace(std::string(glyphKey), TGlyphShape()).first;
    BuildGlyphCommands(glyphKey);
    found = TOutlineRecorder(cached->second.Shape).Record(Commands);
    GetCharString(glyphKey);
    if (CurrentFD >= 0 && static_cast<std::size_t>(CurrentFD) < FDGlyphMatrices.size())
      cached->second.FontDictMatrix = FDGlyphMatrices[static_cast<std::size_t>(CurrentFD)];
  }
  const TPDFMatrix shape = MultiplyMatrix(cached->second.FontDictMatrix, GlyphShape);
  PaintGenericShape(canvas, cached->second.Shape, MultiplyMatrix(shape, GlyphPlacement(scaled, x, y)));
  return found;
}

}  // namespace pvx
