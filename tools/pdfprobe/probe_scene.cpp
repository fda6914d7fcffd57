// pdfprobe scene NAME OUT.{bmp,png,emf,wmf,html} [--gdi] [--bits 1|8|24]: draws one of the fixed test scenes
// (400 x 300 pixels) through the drawing target and writes it. Bitmaps and PNG pictures are painted through
// GDI+ (or GDI with --gdi) on a white page; BMP output is converted to --bits (24 by default); EMF is an EMF+
// recording (a GDI recording with --gdi); WMF is always a GDI recording; HTML is the HTML5 canvas page.
// Exits 1 when the output cannot be made, 2 on a usage error.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numbers>
#include <string_view>

#include "engine/core/pdf_structure.h"
#include "engine/images/axial_pattern.h"
#include "engine/images/color_manager.h"
#include "engine/images/picasso.h"
#include "engine/images/png_writer.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/metafile.h"
#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

namespace {

constexpr std::int32_t kWidth = 400;
constexpr std::int32_t kHeight = 300;

// Colour values R + 256 G + 65536 B.
constexpr std::int32_t kBlack = 0x000000;
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kGreen = 0x008000;
constexpr std::int32_t kBlue = 0xFF0000;

struct TSceneContext {
  TPDFPicasso& Canvas;
  TPDFStructure Structure;
  TPDFSimpleColorManager ColorManager;
};

void Rectangle(TPDFPicasso& canvas, double x, double y, double width, double height) {
  canvas.MoveTo(x, y);
  canvas.LineTo(x + width, y);
  canvas.LineTo(x + width, y + height);
  canvas.LineTo(x, y + height);
  canvas.ClosePath();
}

// A circle of four cubic arcs.
void Circle(TPDFPicasso& canvas, double cx, double cy, double r) {
  const double k = 0.5522847498 * r;
  canvas.MoveTo(cx + r, cy);
  canvas.CurveTo(cx + r, cy + k, cx + k, cy + r, cx, cy + r);
  canvas.CurveTo(cx - k, cy + r, cx - r, cy + k, cx - r, cy);
  canvas.CurveTo(cx - r, cy - k, cx - k, cy - r, cx, cy - r);
  canvas.CurveTo(cx + k, cy - r, cx + r, cy - k, cx + r, cy);
  canvas.ClosePath();
}

// A five-pointed star drawn through every second corner of a pentagon.
void Star(TPDFPicasso& canvas, double cx, double cy, double r) {
  for (int i = 0; i < 5; ++i) {
    const double angle = (-90 + 144 * i) * std::numbers::pi / 180;
    const double x = cx + r * std::cos(angle), y = cy + r * std::sin(angle);
    if (i == 0) canvas.MoveTo(x, y);
    else canvas.LineTo(x, y);
  }
  canvas.ClosePath();
}

void Polyline(TPDFPicasso& canvas, std::initializer_list<std::pair<double, double>> points) {
  bool first = true;
  for (const auto& [x, y] : points) {
    if (first) canvas.MoveTo(x, y);
    else canvas.LineTo(x, y);
    first = false;
  }
}

void FillRect(TPDFPicasso& canvas, std::int32_t color, double x, double y, double width, double height) {
  canvas.SetFillColor(color);
  canvas.BeginPath();
  Rectangle(canvas, x, y, width, height);
  canvas.FillPath();
}

void DrawFillRules(TSceneContext& scene) {
  TPDFPicasso& canvas = scene.Canvas;
  canvas.SetFillRule(1);
  canvas.SetFillColor(kRed);
  canvas.BeginPath();
  Star(canvas, 100, 130, 90);
  canvas.FillPath();
  canvas.SetFillRule(2);
  canvas.SetFillColor(kBlue);
  canvas.BeginPath();
  Star(canvas, 300, 130, 90);
  canvas.FillPath();
  // A ring: the inner rectangle runs the other way round, so nonzero leaves it open.
  canvas.SetFillRule(1);
  canvas.SetFillColor(kGreen);
  canvas.BeginPath();
  Rectangle(canvas, 40, 235, 320, 50);
  Polyline(canvas, {{60, 245}, {60, 275}, {340, 275}, {340, 245}});
  canvas.ClosePath();
  canvas.FillPath();
}

void DrawCapsJoins(TSceneContext& scene) {
  TPDFPicasso& canvas = scene.Canvas;
  canvas.SetStrokeColor(0x802000);
  canvas.SetLineWidth(16);
  for (int k = 0; k < 3; ++k) {
    canvas.SetLineCap(k);
    canvas.SetLineJoin(k);
    canvas.BeginPath();
    Polyline(canvas, {{40.0 + 130 * k, 130}, {85.0 + 130 * k, 40}, {130.0 + 130 * k, 130}});
    canvas.StrokePath();
  }
  canvas.SetLineCap(0);
  canvas.SetLineJoin(0);
  for (const auto& [left, limit] : {std::pair{60.0, 10.0}, {220.0, 1.5}}) {
    canvas.SetMiterLimit(limit);
    canvas.BeginPath();
    Polyline(canvas, {{left, 280}, {left + 40, 180}, {left + 80, 280}});
    canvas.StrokePath();
  }
}

void DrawDashes(TSceneContext& scene) {
  TPDFPicasso& canvas = scene.Canvas;
  canvas.SetStrokeColor(kBlack);
  canvas.SetLineWidth(8);
  const struct {
    double y;
    TGPDashArray dashes;
    double phase;
    std::int32_t cap;
  } lines[] = {{40, {30, 15}, 0, 0}, {90, {40, 10, 10, 10}, 20, 0}, {140, {0, 20}, 0, 1}};
  for (const auto& line : lines) {
    canvas.SetDash(line.dashes, line.phase);
    canvas.SetLineCap(line.cap);
    canvas.BeginPath();
    Polyline(canvas, {{30, line.y}, {370, line.y}});
    canvas.StrokePath();
  }
  canvas.SetLineWidth(6);
  canvas.SetDash({25, 12}, 0);
  canvas.SetLineCap(1);
  canvas.BeginPath();
  canvas.MoveTo(30, 260);
  canvas.CurveTo(130, 160, 270, 320, 370, 200);
  canvas.StrokePath();
}

void DrawClips(TSceneContext& scene) {
  TPDFPicasso& canvas = scene.Canvas;
  GpRegion* outer = canvas.SaveClip();
  canvas.BeginPath();
  Circle(canvas, 200, 150, 120);
  canvas.MarkClip(1);
  canvas.EndPath();
  FillRect(canvas, 0x80FF80, 0, 0, 400, 300);
  GpRegion* inner = canvas.SaveClip();
  canvas.BeginPath();
  Rectangle(canvas, 100, 60, 200, 180);
  Rectangle(canvas, 150, 100, 100, 100);
  canvas.MarkClip(2);
  canvas.EndPath();
  FillRect(canvas, 0xFF8000, 0, 0, 400, 300);
  canvas.RestoreClip(inner);
  FillRect(canvas, kRed, 0, 135, 400, 30);
  canvas.RestoreClip(outer);
  FillRect(canvas, kBlack, 10, 10, 40, 40);
}

void DrawAlpha(TSceneContext& scene) {
  TPDFPicasso& canvas = scene.Canvas;
  canvas.SetFillRule(1);
  canvas.SetFillAlpha(0.5);
  const std::pair<std::int32_t, std::pair<double, double>> circles[] = {
      {kRed, {150, 120}}, {0x00FF00, {250, 120}}, {kBlue, {200, 200}}};
  for (const auto& [color, centre] : circles) {
    canvas.SetFillColor(color);
    canvas.BeginPath();
    Circle(canvas, centre.first, centre.second, 80);
    canvas.FillPath();
  }
  canvas.SetStrokeAlpha(0.4);
  canvas.SetStrokeColor(kBlack);
  canvas.SetLineWidth(20);
  canvas.BeginPath();
  Polyline(canvas, {{30, 280}, {370, 20}});
  canvas.StrokePath();
}

void DrawGradients(TSceneContext& scene) {
  TPDFPicasso& canvas = scene.Canvas;
  TPVXPattern twoColours(scene.ColorManager);
  twoColours.LoadFromObject(scene.Structure.ParseObject(
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 0 300 0] /Extend [false false] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"));
  TPVXPattern threeColours(scene.ColorManager);
  threeColours.LoadFromObject(scene.Structure.ParseObject(
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [50 160 350 280] /Extend [true true] "
      "/Function << /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
      "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [1 0 1] /N 1 >> "
      "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 1] /C1 [0 1 1] /N 1 >> ] >> >>"));
  // A pattern fill of a rectangle, then the sh way: a clip filled with the shading.
  canvas.SetFillColor(0x808080);
  canvas.SetFillPattern(&twoColours);
  canvas.BeginPath();
  Rectangle(canvas, 20, 20, 360, 110);
  canvas.FillPath();
  GpRegion* saved = canvas.SaveClip();
  canvas.BeginPath();
  Rectangle(canvas, 20, 160, 360, 120);
  canvas.MarkClip(1);
  canvas.EndPath();
  canvas.SetFillPattern(&threeColours);
  canvas.FillClipArea();
  canvas.RestoreClip(saved);
  canvas.SetFillPattern(nullptr);
}

// Four by three pixels of distinct colours (R + 256 G + 65536 B), top row first.
constexpr std::uint32_t kImagePixels[3][4] = {{0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF},
                                              {0xFFFF00, 0xFF00FF, 0x000000, 0xFFFFFF},
                                              {0x0080FF, 0x800080, 0x808080, 0x006400}};

TBitmap ColourImage() {
  TBitmap bitmap(4, 3, TPixelFormat::pf24bit);
  for (std::int32_t y = 0; y < 3; ++y)
    for (std::int32_t x = 0; x < 4; ++x) bitmap.SetPixelColor(x, y, kImagePixels[y][x]);
  return bitmap;
}

void DrawImages(TSceneContext& scene) {
  TPDFPicasso& canvas = scene.Canvas;
  TBitmap picture = ColourImage();
  canvas.DrawGraphic(&picture, 40, 40, 200, 70, 70, 160);
  canvas.DrawBitmap(picture, 240, 40, 120, 90);
  // White around a black cross with a red middle; the white is keyed out.
  TBitmap keyed(8, 8, TPixelFormat::pf24bit);
  keyed.Fill(0xFFFFFF);
  for (std::int32_t i = 0; i < 8; ++i)
    for (std::int32_t j = 3; j <= 4; ++j) {
      keyed.SetPixelColor(i, j, kBlack);
      keyed.SetPixelColor(j, i, kBlack);
    }
  for (std::int32_t y = 3; y <= 4; ++y)
    for (std::int32_t x = 3; x <= 4; ++x) keyed.SetPixelColor(x, y, kRed);
  TMemoryStream stream(keyed.SaveToBytes());
  canvas.DrawColorKeyedImage(stream, 8, 8, 240, 170, 360, 170, 240, 280, 0xFFFFFFFF, 0xFFFFFFFF);
}

// The stencil, '#' painted, top row first.
constexpr std::string_view kStencil[] = {"................", ".######..######.", ".#....#..#....#.",
                                         ".#.##.#..#.##.#.", ".#.##.#..#.##.#.", ".#....#..#....#.",
                                         ".######..######.", "................", "..############..",
                                         "..#..........#..", "..############..", "................"};

// A stencil mask as it reaches the back-end: a picture in the fill colour whose other pixels are
// transparent.
std::string StencilPNG(std::int32_t color) {
  TBitmap bitmap(16, 12, TPixelFormat::pf24bit);
  bitmap.Fill(0xFFFFFF);
  for (std::int32_t y = 0; y < 12; ++y)
    for (std::int32_t x = 0; x < 16; ++x)
      if (kStencil[y][static_cast<std::size_t>(x)] == '#') bitmap.SetPixelColor(x, y, static_cast<std::uint32_t>(color));
  TPNGWriter writer(bitmap);
  writer.SetTransparentColor(0xFFFFFF);
  TMemoryStream stream;
  writer.SaveToStream(stream);
  return stream.TakeData();
}

void DrawStencils(TSceneContext& scene) {
  TPDFPicasso& canvas = scene.Canvas;
  TMemoryStream red(StencilPNG(kRed));
  canvas.DrawPNGStream(red, 40, 40, 360, 40, 40, 150);
  TMemoryStream blue(StencilPNG(kBlue));
  canvas.DrawPNGStream(blue, 60, 180, 340, 200, 40, 290);
}

struct TScene {
  std::string_view Name;
  void (*Draw)(TSceneContext& scene);
};

constexpr TScene kScenes[] = {{"fillrules", DrawFillRules}, {"capsjoins", DrawCapsJoins}, {"dashes", DrawDashes},
                              {"clips", DrawClips},         {"alpha", DrawAlpha},         {"gradient", DrawGradients},
                              {"image", DrawImages},        {"stencil", DrawStencils}};

TGDIPlusSettings SceneSettings() {
  TGDIPlusSettings settings = DefaultGDIPlusSettings();
  settings.SmoothImages = false;
  return settings;
}

void Draw(const TScene& scene, TPDFPicasso& canvas) {
  TSceneContext context{canvas, {}, {}};
  scene.Draw(context);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())));
}

// Paints the scene on a white 32-bit page.
TBitmap Paint(const TScene& scene, bool gdi) {
  TBitmap page(kWidth, kHeight, TPixelFormat::pf32bit);
  page.Fill(0xFFFFFF);
  TPDFPicasso canvas;
  if (gdi) canvas.BeginGDI(&page.Canvas());
  else canvas.BeginGDIPlus(&page.Canvas(), SceneSettings());
  Draw(scene, canvas);
  return page;
}

int CommandScene(const TArgs& args) {
  const TScene* scene = nullptr;
  for (const TScene& candidate : kScenes)
    if (!args.empty() && candidate.Name == args[0]) scene = &candidate;
  const std::string bits = OptionValue(args, "--bits", "24");
  if (!scene || args.size() < 2 || (bits != "1" && bits != "8" && bits != "24")) {
    std::fprintf(stderr, "usage: pdfprobe scene NAME OUT.{bmp,png,emf,wmf,html} [--gdi] [--bits 1|8|24]\n");
    std::fprintf(stderr, "scenes:");
    for (const TScene& candidate : kScenes) std::fprintf(stderr, " %s", std::string(candidate.Name).c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  const std::string& out = args[1];
  const bool gdi = HasOption(args, "--gdi");
  const auto endsWith = [&out](std::string_view suffix) { return out.size() >= suffix.size() && out.ends_with(suffix); };
  std::string bytes;
  if (endsWith(".bmp")) {
    TBitmap page = Paint(*scene, gdi);
    page.SetPixelFormat(bits == "1" ? TPixelFormat::pf1bit : bits == "8" ? TPixelFormat::pf8bit : TPixelFormat::pf24bit);
    bytes = page.SaveToBytes();
  } else if (endsWith(".png")) {
    const TBitmap page = Paint(*scene, gdi);
    // Re-encoded through GDI+, started on a scratch bitmap.
    TBitmap scratch(1, 1, TPixelFormat::pf32bit);
    TPDFPicasso encoder;
    encoder.BeginGDIPlus(&scratch.Canvas(), SceneSettings());
    TMemoryStream source(page.SaveToBytes());
    TMemoryStream target;
    if (encoder.TargetKind() != TPicassoTarget::GDIPlus ||
        !encoder.SaveWithEncoder(source, target, encoder.PNGEncoder())) {
      std::fprintf(stderr, "GDI+ cannot write PNG\n");
      return 1;
    }
    bytes = target.TakeData();
  } else if (endsWith(".emf") || endsWith(".wmf")) {
    if (gdi || endsWith(".wmf")) {
      TMetafile metafile;
      metafile.Enhanced = endsWith(".emf");
      metafile.SetSize(kWidth, kHeight);
      {
        TMetafileCanvas recording(metafile);
        TPDFPicasso canvas;
        canvas.BeginGDI(&recording);
        Draw(*scene, canvas);
      }
      bytes = metafile.SaveToBytes();
    } else {
      TMemoryStream stream;
      {
        TPDFPicasso canvas;
        canvas.BeginEMFPlus(kWidth, kHeight, &stream);
        canvas.BeginGDIPlus(nullptr, SceneSettings());
        if (canvas.TargetKind() != TPicassoTarget::GDIPlus) {
          std::fprintf(stderr, "GDI+ is not available for EMF+ recording\n");
          return 1;
        }
        Draw(*scene, canvas);
      }
      bytes = stream.TakeData();
    }
  } else if (endsWith(".html")) {
    TMemoryStream stream;
    TPDFPicasso canvas;
    canvas.BeginHTML(&stream);
    Draw(*scene, canvas);
    canvas.EndHTML(kWidth, kHeight);
    bytes = stream.TakeData();
  } else {
    std::fprintf(stderr, "unknown output kind: %s\n", out.c_str());
    return 2;
  }
  if (bytes.empty() || !WriteFile(out, bytes)) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

const TProbeCommand kScene("scene", "scene NAME OUT.{bmp,png,emf,wmf,html} [--gdi] [--bits 1|8|24]", CommandScene);

}  // namespace

}  // namespace pvx::probe
