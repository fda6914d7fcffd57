// One-page documents built around a content stream, rendered by the renderer onto its bitmap, with the
// pixels read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/pdf_document.h"
#include "engine/fonts/font_collection.h"
#include "engine/render/renderer.h"
#include "platform/gdi/bitmap.h"
#include "tests/support/pdf_builder.h"

namespace pvx::test {

// Colour values R + 256 G + 65536 B.
inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kRed = 0x0000FF;
inline constexpr std::uint32_t kGreen = 0x00FF00;
inline constexpr std::uint32_t kBlue = 0xFF0000;

struct TPageParts {
  explicit TPageParts(std::string content, std::string resources = "<< >>", std::vector<std::string> extra = {})
      : Content(std::move(content)), Resources(std::move(resources)), Extra(std::move(extra)) {}

  std::string Content;
  std::string Resources;
  // Objects numbered from 5 on, in order.
  std::vector<std::string> Extra;
  // More entries of the page dictionary and of the catalogue.
  std::string PageEntries;
  std::string CatalogEntries;
  std::string MediaBox = "[0 0 100 100]";
};

// Object 1 the catalogue, 2 the page tree, 3 the page, 4 its content, then Extra from 5.
inline std::string OnePagePdf(const TPageParts& parts) {
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R " + parts.CatalogEntries + " >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox " + parts.MediaBox + " /Resources " + parts.Resources +
          " /Contents 4 0 R " + parts.PageEntries + " >>",
      StreamBody("", parts.Content)};
  bodies.insert(bodies.end(), parts.Extra.begin(), parts.Extra.end());
  return BuildPdf(bodies);
}

// A loaded document with a renderer of its own, as the entry points set one up.
class TRenderedDocument {
public:
  explicit TRenderedDocument(const std::string& pdf) {
    Loaded = Document.LoadFromString(pdf, u"") == TPDFDocument::kLoaded;
    Fonts.BuildOutliners = true;
    Renderer.GDIPlusSettings = DefaultGDIPlusSettings();
    Document.GetOCGStates(Renderer.OCGStates);
  }
  explicit TRenderedDocument(const TPageParts& parts) : TRenderedDocument(OnePagePdf(parts)) {}

  void Render(std::int32_t page = 1, double dpi = 72, TPDFRenderKind kind = TPDFRenderKind::Bitmap) {
    Renderer.Kind = kind;
    Renderer.DPI = dpi;
    Renderer.PageDict = Document.PageTree().GetPage(page);
    Renderer.RenderPage();
  }

  std::uint32_t Pixel(std::int32_t x, std::int32_t y) const { return Renderer.Bitmap->PixelColor(x, y) & 0xFFFFFF; }

  // The pixel at a point of a 72 DPI page of the given height (user space, y up).
  std::uint32_t At(double x, double y, double pageHeight = 100) const {
    return Pixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(pageHeight - y));
  }

  bool Loaded = false;
  TPDFDocument Document;
  TPDFFontCollection Fonts;
  TPDFRenderer Renderer{Fonts};
};

// True when every channel of the two colours lies within tolerance.
inline bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 24) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

}  // namespace pvx::test
