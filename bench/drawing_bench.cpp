// Fills and strokes random paths on an A4 page at 150 dpi through the drawing back-end, in GDI+ mode
// (anti-aliased) and GDI mode, and the same paths as PostScript through Ghostscript (anti-aliased and not),
// and prints the times and their ratios. Usage: drawing_bench [COUNT] (100000 by default).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/images/picasso.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"

namespace {

constexpr int kWidth = 1240;  // A4 at 150 dpi
constexpr int kHeight = 1754;

struct TSegment {
  bool Curve;
  double X1, Y1, X2, Y2, X3, Y3;
};

struct TRandomPath {
  double StartX, StartY;
  std::vector<TSegment> Segments;
  std::int32_t Color;
  bool Fill;
  std::uint8_t Rule;
  double Width;
};

std::vector<TRandomPath> MakePaths(int count) {
  std::mt19937 random(20261212);
  std::uniform_real_distribution<double> x(0, kWidth), y(0, kHeight), spread(-80, 80), width(0.5, 6);
  std::uniform_int_distribution<int> segments(2, 6), coin(0, 1), color(0, 0xFFFFFF);
  std::vector<TRandomPath> paths(static_cast<std::size_t>(count));
  for (TRandomPath& path : paths) {
    path.StartX = x(random);
    path.StartY = y(random);
    const int n = segments(random);
    for (int i = 0; i < n; ++i) {
      const bool curve = coin(random) == 1;
      path.Segments.push_back({curve, path.StartX + spread(random), path.StartY + spread(random),
                               path.StartX + spread(random), path.StartY + spread(random),
                               path.StartX + spread(random), path.StartY + spread(random)});
    }
    path.Color = color(random);
    path.Fill = coin(random) == 1;
    path.Rule = static_cast<std::uint8_t>(1 + coin(random));
    path.Width = width(random);
  }
  return paths;
}

double DrawOurs(const std::vector<TRandomPath>& paths, bool gdi) {
  pvx::TBitmap page(kWidth, kHeight, pvx::TPixelFormat::pf32bit);
  page.Fill(0xFFFFFF);
  const auto start = std::chrono::steady_clock::now();
  {
    pvx::TPDFPicasso canvas;
    if (gdi) canvas.BeginGDI(&page.Canvas());
    else canvas.BeginGDIPlus(&page.Canvas(), pvx::DefaultGDIPlusSettings());
    for (const TRandomPath& path : paths) {
      canvas.SetFillRule(path.Rule);
      canvas.SetFillColor(path.Color);
      canvas.SetStrokeColor(path.Color);
      canvas.SetLineWidth(path.Width);
      canvas.BeginPath();
      canvas.MoveTo(path.StartX, path.StartY);
      for (const TSegment& s : path.Segments) {
        if (s.Curve) canvas.CurveTo(s.X1, s.Y1, s.X2, s.Y2, s.X3, s.Y3);
        else canvas.LineTo(s.X3, s.Y3);
      }
      if (path.Fill) {
        canvas.ClosePath();
        canvas.FillPath();
      } else {
        canvas.StrokePath();
      }
    }
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string PostScript(const std::vector<TRandomPath>& paths) {
  std::string text = "%!PS\n<< /PageSize [595.2 841.9] >> setpagedevice\n72 150 div dup scale 0 " +
                     std::to_string(kHeight) + " translate 1 -1 scale 0 setlinecap 0 setlinejoin\n";
  char buffer[256];
  for (const TRandomPath& path : paths) {
    std::snprintf(buffer, sizeof buffer, "%.3f %.3f %.3f setrgbcolor %.3f setlinewidth newpath %.2f %.2f moveto\n",
                  (path.Color & 0xFF) / 255.0, ((path.Color >> 8) & 0xFF) / 255.0, ((path.Color >> 16) & 0xFF) / 255.0,
                  path.Width, path.StartX, path.StartY);
    text += buffer;
    for (const TSegment& s : path.Segments) {
      if (s.Curve) std::snprintf(buffer, sizeof buffer, "%.2f %.2f %.2f %.2f %.2f %.2f curveto\n", s.X1, s.Y1, s.X2, s.Y2, s.X3, s.Y3);
      else std::snprintf(buffer, sizeof buffer, "%.2f %.2f lineto\n", s.X3, s.Y3);
      text += buffer;
    }
    text += path.Fill ? (path.Rule == 1 ? "closepath fill\n" : "closepath eofill\n") : "stroke\n";
  }
  return text + "showpage\n";
}

double RunGhostscript(const std::string& program, bool antiAlias) {
  char folder[] = "/tmp/pvx-bench-XXXXXX";
  if (!mkdtemp(folder)) return -1;
  const std::string path = std::string(folder) + "/paths.ps";
  std::ofstream(path, std::ios::binary) << program;
  const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bmp16m -r150 -g" + std::to_string(kWidth) + "x" +
                              std::to_string(kHeight) + (antiAlias ? " -dGraphicsAlphaBits=4" : "") +
                              " -sOutputFile=/dev/null " + path + " >/dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::remove(path.c_str());
  std::remove(folder);
  return status == 0 ? elapsed : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (count <= 0) {
    std::fprintf(stderr, "usage: drawing_bench [COUNT]\n");
    return 2;
  }
  const std::vector<TRandomPath> paths = MakePaths(count);
  const std::string program = PostScript(paths);
  std::printf("%d random paths, A4 at 150 dpi (Ghostscript times include reading the PostScript)\n", count);
  std::printf("%-28s %10s %10s %8s\n", "mode", "ours_ms", "gs_ms", "ratio");
  for (const bool gdi : {false, true}) {
    const double ours = DrawOurs(paths, gdi);
    const double theirs = RunGhostscript(program, !gdi);
    std::printf("%-28s %10.0f %10.0f %8.2f\n", gdi ? "GDI (aliased)" : "GDI+ (anti-aliased)", ours, theirs,
                theirs > 0 ? ours / theirs : 0.0);
  }
  return 0;
}
