// Text state, glyph drawing with a standard font and a Type 3 font, text rendering modes, and the runs
// that text extraction hands to the funnel.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/fonts/text_funnel.h"
#include "tests/engine/render/render_test_support.h"

namespace pvx {
namespace {

using test::TRenderedDocument;

// F1 Helvetica, T3 a Type 3 font whose "a" is a full square of its em, painted in the text colour (d1),
// and whose "b" shows "a" again through itself, and "c" shows "c" twice: a font that calls itself; "d" strokes
// a frame 100 units wide around the middle of its em (d1).
const char* kResources =
    "<< /Font << /F1 5 0 R /T3 6 0 R >> /ExtGState << /Big << /Font [5 0 R 40] >> >> "
    "/Properties << /Off 10 0 R >> >>";

const char* kHiddenGroup = "/OCProperties << /OCGs [10 0 R] /D << /OFF [10 0 R] >> >>";

std::vector<std::string> TextObjects() {
  return {
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /a 7 0 R /b 8 0 R /c 9 0 R /d 11 0 R >> /Encoding << /Differences [97 /a /b /c /d] >> "
      "/FirstChar 97 /LastChar 100 /Widths [1000 1000 1000 1000] /Resources << /Font << /T3 6 0 R >> >> >>",
      test::StreamBody("", "1000 0 0 0 1000 1000 d1 0 1 0 rg 0 0 1000 1000 re f"),
      test::StreamBody("", "1000 0 0 0 1000 1000 d1 BT /T3 1000 Tf (a) Tj ET"),
      test::StreamBody("", "1000 0 0 0 1000 1000 d1 BT /T3 500 Tf (cc) Tj ET"),
      "<< /Type /OCG /Name (Off) >>",
      test::StreamBody("", "1000 0 0 0 1000 1000 d1 100 w 100 100 800 800 re S"),
  };
}

std::unique_ptr<TRenderedDocument> RenderText(const std::string& content) {
  test::TPageParts parts(content, kResources, TextObjects());
  parts.CatalogEntries = kHiddenGroup;
  auto page = std::make_unique<TRenderedDocument>(parts);
  page->Render();
  return page;
}

std::int32_t CountPixels(const TRenderedDocument& page, const std::function<bool(std::uint32_t)>& test) {
  std::int32_t count = 0;
  for (std::int32_t y = 0; y < 100; ++y)
    for (std::int32_t x = 0; x < 100; ++x) count += test(page.Pixel(x, y)) ? 1 : 0;
  return count;
}

bool Dark(std::uint32_t color) { return test::Near(color, test::kBlack, 100); }

// The rightmost column with a dark pixel, -1 for none.
std::int32_t RightmostDark(const TRenderedDocument& page) {
  for (std::int32_t x = 99; x >= 0; --x)
    for (std::int32_t y = 0; y < 100; ++y)
      if (Dark(page.Pixel(x, y))) return x;
  return -1;
}

TEST(RendererText, StandardFontDrawsGlyphs) {
  const auto rendered = RenderText("BT /F1 40 Tf 10 30 Td (HI) Tj ET");
  const TRenderedDocument& page = *rendered;
  EXPECT_EQ(page.Renderer.LastError, "");
  EXPECT_GT(CountPixels(page, Dark), 150);
}

TEST(RendererText, RenderingModes) {
  EXPECT_EQ(CountPixels(*RenderText("BT /F1 40 Tf 3 Tr 10 30 Td (HI) Tj ET"), Dark), 0);
  // Mode 7 adds the glyphs to the clip: the red fill that follows shows only inside them.
  const auto clippedPage = RenderText("BT /F1 40 Tf 7 Tr 10 30 Td (HI) Tj ET 1 0 0 rg 0 0 100 100 re f");
  const std::int32_t red = CountPixels(*clippedPage, [](std::uint32_t c) { return test::Near(c, test::kRed, 60); });
  EXPECT_GT(red, 150);
  EXPECT_LT(red, 2000);
  // Mode 1 strokes the outlines only: far fewer pixels than the filled glyphs.
  const std::int32_t filled = CountPixels(*RenderText("BT /F1 60 Tf 5 30 Td (HI) Tj ET"), Dark);
  const std::int32_t outlined = CountPixels(*RenderText("BT /F1 60 Tf 1 Tr 0.5 w 5 30 Td (HI) Tj ET"), Dark);
  EXPECT_GT(outlined, 0);
  EXPECT_LT(outlined, filled);
}

TEST(RendererText, PositioningOperators) {
  // A TJ adjustment of -500 moves the next glyph half the size to the right.
  const std::int32_t plain = RightmostDark(*RenderText("BT /F1 20 Tf 10 30 Td (II) Tj ET"));
  const std::int32_t kerned = RightmostDark(*RenderText("BT /F1 20 Tf 10 30 Td [(I) -500 (I)] TJ ET"));
  EXPECT_NEAR(kerned - plain, 10, 1);
  // Character spacing, word spacing after a blank, horizontal scaling, Tm and the quote operators.
  EXPECT_NEAR(RightmostDark(*RenderText("BT /F1 20 Tf 5 Tc 10 30 Td (II) Tj ET")) - plain, 5, 1);
  EXPECT_NEAR(RightmostDark(*RenderText("BT /F1 20 Tf 10 Tw 10 30 Td (I I) Tj ET")) -
                  RightmostDark(*RenderText("BT /F1 20 Tf 10 30 Td (I I) Tj ET")),
              10, 1);
  EXPECT_NEAR(RightmostDark(*RenderText("BT /F1 20 Tf 1 0 0 1 40 30 Tm (II) Tj ET")) - plain, 30, 1);
  // Horizontal scaling shrinks a TJ adjustment once, as it does the glyphs: -1000 at 50 percent moves half the
  // size.
  EXPECT_NEAR(RightmostDark(*RenderText("BT /F1 20 Tf 50 Tz 10 30 Td [(I) -1000 (I)] TJ ET")) -
                  RightmostDark(*RenderText("BT /F1 20 Tf 50 Tz 10 30 Td (II) Tj ET")),
              10, 1);
  const auto quotedPage = RenderText("BT /F1 20 Tf 25 TL 10 80 Td (I) ' 0 0 (I) \" ET");
  EXPECT_TRUE(Dark(quotedPage->At(12, 57)) || Dark(quotedPage->At(13, 57)));
  EXPECT_TRUE(Dark(quotedPage->At(12, 32)) || Dark(quotedPage->At(13, 32)));
  // gs with a Font entry selects the font and its size.
  EXPECT_GT(RightmostDark(*RenderText("BT /Big gs 10 30 Td (II) Tj ET")), plain + 5);
}

TEST(RendererText, Type3GlyphsRunTheirProcedures) {
  // "a" is a 40 x 40 square at (10, 10); d1 ignores the procedure's own colour.
  const auto rendered = RenderText("BT /T3 40 Tf 10 10 Td 1 0 0 rg (a) Tj ET 0 0 1 rg 60 60 20 20 re f");
  const TRenderedDocument& page = *rendered;
  EXPECT_EQ(page.Renderer.LastError, "");
  EXPECT_TRUE(test::Near(page.At(30, 30), test::kRed));
  EXPECT_EQ(page.At(55, 30), test::kWhite);
  // After the glyph the Type 3 font is current again and the state is back: blue is painted normally.
  EXPECT_TRUE(test::Near(page.At(70, 70), test::kBlue));
  // "b" shows "a" through the font itself; the Type 3 font stays current after it.
  const auto nestedPage = RenderText("BT /T3 40 Tf 10 10 Td 1 0 0 rg (ba) Tj ET");
  EXPECT_TRUE(test::Near(nestedPage->At(30, 30), test::kRed));
  EXPECT_TRUE(test::Near(nestedPage->At(70, 30), test::kRed));
}

// Text rise lifts Type 3 glyphs as it lifts others: by the rise in text space, whatever the font matrix.
TEST(RendererText, RiseLiftsType3Glyphs) {
  // The square "a" drawn 20 points at (10, 10), lifted by 40.
  const auto lifted = RenderText("BT /T3 20 Tf 10 10 Td 40 Ts 1 0 0 rg (a) Tj ET");
  EXPECT_TRUE(test::Near(lifted->At(20, 60), test::kRed));
  EXPECT_EQ(lifted->At(20, 20), test::kWhite);
  // Lowered below the baseline, and lifted from a second string on after a plain first one.
  const auto lowered = RenderText("BT /T3 20 Tf 10 50 Td 1 0 0 rg (a) Tj -30 Ts (a) Tj ET");
  EXPECT_TRUE(test::Near(lowered->At(20, 60), test::kRed));
  EXPECT_TRUE(test::Near(lowered->At(40, 30), test::kRed));
  EXPECT_EQ(lowered->At(40, 60), test::kWhite);
}

// An uncoloured glyph is a shape painted in the colour of the text: what its procedure strokes takes the fill
// colour of filled text and the stroke colour of stroked text.
TEST(RendererText, UncolouredType3GlyphsStrokeInTheTextColour) {
  const struct {
    const char* Mode;
    std::uint32_t Expected;
  } cases[] = {{"0 Tr", test::kBlue}, {"1 Tr", test::kRed}};
  for (const auto& c : cases) {
    // The frame's left side runs 2 to 6 units right of the glyph's origin at (10, 10).
    const auto rendered =
        RenderText(std::string("0 0 1 rg 1 0 0 RG BT /T3 40 Tf 10 10 Td ") + c.Mode + " (d) Tj ET");
    EXPECT_TRUE(test::Near(rendered->At(14, 30), c.Expected)) << c.Mode << ": " << std::hex << rendered->At(14, 30);
  }
}

TEST(RendererText, SelfCallingType3GlyphEndsQuietly) {
  // Every "c" shows two more: a binary tree of glyphs that only the run limits stop.
  const auto rendered = RenderText("BT /T3 40 Tf 10 10 Td (c) Tj ET 0 0 1 rg 60 60 20 20 re f");
  const TRenderedDocument& page = *rendered;
  EXPECT_TRUE(test::Near(page.At(70, 70), test::kBlue));
}

TEST(RendererText, HiddenTextAdvancesWithoutDrawing) {
  const auto rendered = RenderText("BT /F1 20 Tf 10 30 Td /OC /Off BDC (II) Tj EMC (II) Tj ET");
  const TRenderedDocument& page = *rendered;
  const auto shownPage = RenderText("BT /F1 20 Tf 10 30 Td (IIII) Tj ET");
  EXPECT_NEAR(RightmostDark(page), RightmostDark(*shownPage), 1);
  EXPECT_NEAR(CountPixels(page, Dark) * 2, CountPixels(*shownPage, Dark), CountPixels(*shownPage, Dark) / 10);
}

TEST(RendererText, NoFontOrZeroSizeDrawsNothing) {
  EXPECT_EQ(CountPixels(*RenderText("BT 10 30 Td (II) Tj ET"), Dark), 0);
  EXPECT_EQ(CountPixels(*RenderText("BT /F1 0 Tf 10 30 Td (II) Tj ET"), Dark), 0);
  EXPECT_EQ(CountPixels(*RenderText("BT /Missing 20 Tf 10 30 Td (II) Tj ET"), Dark), 0);
}

// ---- Glyph masks ----

// Filled text is painted from glyph masks; text that also clips (mode 4) is filled from its outlines. With
// one string shown and nothing drawn after it, both must give the same page up to anti-aliasing: masks in
// the right place, in the fill colour and alpha, through the clip, turned with the text.
TEST(RendererText, GlyphMasksPaintWhatOutlinesFill) {
  const std::string resources =
      "<< /Font << /F1 5 0 R >> /ExtGState << /Half << /ca 0.5 >> >> >>";
  struct TCase {
    const char* Name;
    const char* Before;
    const char* Text;
  };
  const TCase cases[] = {
      {"plain", "", "/F1 11 Tf 3.3 60.6 Td [(Quick) -250.5 (brown fox jumps)] TJ"},
      {"coloured, translucent", "/Half gs 0.8 0.1 0.2 rg", "/F1 23 Tf 2.7 40.2 Td (Wavy) Tj"},
      {"clipped", "10 10 50 37.5 re W n", "/F1 30 Tf 4.1 30.9 Td (Hgjq) Tj"},
      {"turned", "", "0.8 0.6 -0.6 0.8 20.2 10.7 Tm /F1 17 Tf (Slope@%) Tj"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto render = [&](const char* mode) {
      auto page = std::make_unique<TRenderedDocument>(test::TPageParts(
          std::string(c.Before) + " BT " + mode + " Tr " + c.Text + " ET", resources, TextObjects()));
      page->Render(1, 144);
      return page;
    };
    const auto masks = render("0");
    const auto outlines = render("4");
    std::int32_t worst = 0, inked = 0, differing = 0;
    for (std::int32_t y = 0; y < 200; ++y)
      for (std::int32_t x = 0; x < 200; ++x) {
        const std::uint32_t a = masks->Pixel(x, y), b = outlines->Pixel(x, y);
        inked += b != test::kWhite ? 1 : 0;
        differing += a != b ? 1 : 0;
        for (int shift = 0; shift < 24; shift += 8)
          worst = std::max(worst, std::abs(static_cast<std::int32_t>((a >> shift) & 0xFF) -
                                           static_cast<std::int32_t>((b >> shift) & 0xFF)));
      }
    EXPECT_GT(inked, 300);
    // A glyph lands less than a quarter pixel from its outline: edge pixels move, by less than a strong
    // difference, and nothing inside the glyphs does.
    EXPECT_LT(worst, 96);
    EXPECT_LT(differing, inked);
  }
}

// A glyph shown again at the same fraction of a pixel is the same mask: the copies are pixel for pixel alike.
TEST(RendererText, RepeatedGlyphsAreAlike) {
  // H is 0.722 em wide: with 0.56 of character spacing at 20 points each copy starts 15 pixels on.
  const auto rendered = RenderText("BT /F1 20 Tf 0.56 Tc 10.3 40.6 Td (HHHH) Tj ET");
  const TRenderedDocument& page = *rendered;
  std::int32_t inked = 0;
  for (std::int32_t copy = 1; copy < 4; ++copy)
    for (std::int32_t y = 30; y < 70; ++y)
      for (std::int32_t x = 10; x < 25; ++x) {
        inked += page.Pixel(x, y) != test::kWhite ? 1 : 0;
        ASSERT_EQ(page.Pixel(x, y), page.Pixel(x + 15 * copy, y)) << "copy " << copy << " at " << x << "," << y;
      }
  EXPECT_GT(inked, 100);
}

// However many sizes a document shows, the masks kept stay within the cache's bound (give or take the masks
// of the string being painted).
TEST(RendererText, GlyphCacheStaysBounded) {
  std::string content = "BT /F1 1 Tf ";
  for (int size = 4; size < 160; size += 2)
    content += "/F1 " + std::to_string(size) + " Tf 1 0 0 1 0.37 " + std::to_string(size % 90) +
               ".3 Tm (ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz) Tj ";
  content += "ET";
  TRenderedDocument page{test::TPageParts(content, kResources, TextObjects())};
  page.Render(1, 300);
  EXPECT_EQ(page.Renderer.LastError, "");
  EXPECT_GT(page.Renderer.GlyphCacheBytes(), 0u);
  EXPECT_LE(page.Renderer.GlyphCacheBytes(), kMaxGlyphCacheBytes + 52 * kMaxCachedGlyphBytes);
}

// ---- Text extraction ----

struct TExtraction {
  std::vector<std::u16string> Texts;
  std::vector<std::string> Colors;
};

TExtraction Extract(const std::string& content, bool splitAtBlanks) {
  TRenderedDocument page{test::TPageParts(content, kResources, TextObjects())};
  page.Renderer.Funnel->SplitAtBlanks = splitAtBlanks;
  page.Render(1, 72, TPDFRenderKind::Text);
  TExtraction result;
  for (const TPDFTextFunnelBlock& block : page.Renderer.Funnel->Blocks) {
    result.Texts.push_back(block.Text);
    result.Colors.push_back(block.ColorKey);
  }
  return result;
}

TEST(RendererTextExtraction, RunsReachTheFunnel) {
  EXPECT_EQ(Extract("BT /F1 10 Tf 10 50 Td (Hello World) Tj ET", false).Texts,
            std::vector<std::u16string>{u"Hello World"});
  EXPECT_EQ(Extract("BT /F1 10 Tf 10 50 Td (Hello World) Tj ET", true).Texts,
            (std::vector<std::u16string>{u"Hello", u"World"}));
  EXPECT_EQ(Extract("BT /F1 10 Tf 1 0 0 rg 10 50 Td (Hi) Tj ET", false).Colors, std::vector<std::string>{"#FF0000"});
  // Text lines far apart are blocks of their own; a form or image draws nothing here.
  EXPECT_EQ(Extract("BT /F1 10 Tf 10 80 Td (One) Tj 0 -40 Td (Two) Tj ET", false).Texts.size(), 2u);
}

// A run shown with a rise lies that far above the baseline in extraction too, for a Type 3 font as for others:
// a line apart from the runs shown without one.
TEST(RendererTextExtraction, RiseMovesType3RunsAsOtherRuns) {
  for (const char* font : {"/F1", "/T3"}) {
    SCOPED_TRACE(font);
    TRenderedDocument page{test::TPageParts(std::string("BT ") + font + " 10 Tf 10 20 Td (a) Tj 30 Ts (a) Tj ET",
                                            kResources, TextObjects())};
    page.Render(1, 72, TPDFRenderKind::Text);
    const std::vector<TPDFTextFunnelBlock>& blocks = page.Renderer.Funnel->Blocks;
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_NEAR(std::abs(blocks[1].P1.y - blocks[0].P1.y), 30, 0.01);
  }
}

TEST(RendererTextExtraction, HiddenTextIsStillExtracted) {
  test::TPageParts parts("BT /F1 10 Tf 10 50 Td /OC /Off BDC (Hidden) Tj EMC ET", kResources, TextObjects());
  parts.CatalogEntries = kHiddenGroup;
  TRenderedDocument page(parts);
  page.Render(1, 72, TPDFRenderKind::Text);
  ASSERT_EQ(page.Renderer.Funnel->Blocks.size(), 1u);
  EXPECT_EQ(page.Renderer.Funnel->Blocks[0].Text, u"Hidden");
}

}  // namespace
}  // namespace pvx
