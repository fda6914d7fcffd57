// Page set-up (page boxes, rotation, output sizes) and the entry points that write pages in the picture
// formats, checked against pdftoppm where placement matters and against the formats' own signatures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>

#include "engine/core/pdf_document.h"
#include "engine/core/text_strings.h"
#include "engine/core/wide_file_stream.h"
#include "engine/images/ccitt_encoder.h"
#include "engine/images/jpeg_image.h"
#include "engine/render/page_render.h"
#include "platform/os/stream.h"
#include "tests/engine/images/jbig2_encoder_test_support.h"
#include "tests/engine/images/outside_tools.h"
#include "tests/engine/render/render_test_support.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::TRenderedDocument;

TEST(PageRender, OutputSizeIsTheCeilingOfThePageAtTheResolution) {
  const struct {
    const char* MediaBox;
    const char* PageEntries;
    double Dpi;
    std::int32_t Width, Height;
  } cases[] = {
      {"[0 0 612 792]", "", 96, 816, 1056},
      {"[0 0 612 792]", "", 100, 850, 1100},
      {"[0 0 72.288 72]", "", 100, 101, 100},
      {"[0 0 612 792]", "/Rotate 90", 72, 792, 612},
      {"[0 0 612 792]", "/Rotate -90", 72, 792, 612},
      {"[0 0 612 792]", "/Rotate 45", 72, 612, 792},
      {"[0 0 612 792]", "/Rotate 540", 72, 612, 792},
      // The CropBox is cut to the MediaBox.
      {"[0 0 200 100]", "/CropBox [-50 -50 500 500]", 72, 200, 100},
      {"[0 0 200 100]", "/CropBox [10 10 110 60]", 72, 100, 50},
      {"[100 100 0 0]", "", 72, 100, 100},
      // No usable box: the letter size.
      {"[0 0 (a) 10]", "", 72, 612, 792},
      // An empty box is no box: an empty MediaBox the letter size, an empty CropBox the MediaBox.
      {"[0 0 0 0]", "", 72, 612, 792},
      {"[0 0 0 0]", "/CropBox [0 0 0 0]", 72, 612, 792},
      {"[0 0 200 100]", "/CropBox [0 0 0 0]", 72, 200, 100},
      {"[0 0 200 100]", "/CropBox [50 10 50 90]", 72, 200, 100},
      // A CropBox that shares no area with the MediaBox leaves nothing to show: the page takes its MediaBox.
      {"[0 0 200 100]", "/CropBox [300 300 400 400]", 72, 200, 100},
      {"[0 0 200 100]", "/CropBox [-90 20 -10 80]", 72, 200, 100},
      {"[0 0 200 100]", "/CropBox [200 0 300 100]", 72, 200, 100},
  };
  for (const auto& c : cases) {
    test::TPageParts parts("");
    parts.MediaBox = c.MediaBox;
    parts.PageEntries = c.PageEntries;
    TRenderedDocument page(parts);
    page.Render(1, c.Dpi);
    EXPECT_EQ(page.Renderer.OutputWidth, c.Width) << c.MediaBox << c.PageEntries << " at " << c.Dpi;
    EXPECT_EQ(page.Renderer.OutputHeight, c.Height) << c.MediaBox << c.PageEntries << " at " << c.Dpi;
    EXPECT_EQ(page.Renderer.Bitmap->Width(), c.Width);
  }
}

TEST(PageRender, RenderBoxChoosesTheBoxWithFallBacks) {
  const struct {
    std::int32_t RenderBox;
    const char* PageEntries;
    std::int32_t Width;
  } cases[] = {
      {1, "/CropBox [0 0 100 100]", 200},
      {2, "", 200},                                   // no CropBox: the MediaBox
      {2, "/CropBox [0 0 100 100]", 100},
      {4, "/CropBox [0 0 100 100]", 100},             // no TrimBox: the CropBox
      {4, "/CropBox [0 0 100 100] /TrimBox [0 0 50 50]", 50},
      {5, "", 200},                                   // neither ArtBox nor CropBox: the MediaBox
      {3, "/BleedBox [0 0 150 100]", 150},
  };
  for (const auto& c : cases) {
    test::TPageParts parts("");
    parts.MediaBox = "[0 0 200 100]";
    parts.PageEntries = c.PageEntries;
    TRenderedDocument page(parts);
    page.Renderer.RenderBox = c.RenderBox;
    page.Render();
    EXPECT_EQ(page.Renderer.OutputWidth, c.Width) << c.RenderBox << " " << c.PageEntries;
  }
}

// A page with a red corner square, an offset media box and a rotation lies where pdftoppm puts it. A page
// whose height is no whole number of pixels has its top edge on the first row, as pdftoppm and mutool put it
// (it lay on the last row, 0.4 pixels lower); turned a quarter or half, pdftoppm puts it elsewhere, so mutool
// is the reference for such pages.
TEST(PageRender, PlacementMatchesPdftoppm) {
  if (!test::HaveTool("pdftoppm") || !test::HaveTool("mutool")) GTEST_SKIP() << "pdftoppm or mutool is not installed";
  for (const bool fractional : {false, true})
    for (const char* rotate : {"", "/Rotate 90", "/Rotate 180", "/Rotate 270"}) {
      test::TPageParts parts("1 0 0 rg 20 20 40 30 re f 0 0 1 rg 160 100 30 20 re f");
      parts.MediaBox = fractional ? "[10 9.6 210 130]" : "[10 10 210 130]";
      parts.PageEntries = rotate;
      const std::string pdf = test::OnePagePdf(parts);
      test::TTempDir folder;
      test::WriteFileBytes(folder.File("page.pdf"), pdf);
      const test::TRenderedPage reference(folder.File("page.pdf"), 1, 72, fractional);
      TRenderedDocument page(pdf);
      page.Render();
      ASSERT_EQ(page.Renderer.OutputWidth, reference.Width) << rotate << fractional;
      ASSERT_EQ(page.Renderer.OutputHeight, reference.Height) << rotate << fractional;
      std::int32_t different = 0;
      for (int y = 0; y < reference.Height; ++y)
        for (int x = 0; x < reference.Width; ++x) {
          const std::uint32_t ours = page.Pixel(x, y);
          const std::uint32_t theirs = static_cast<std::uint32_t>(reference.Channel(x, y, 0)) +
                                       (static_cast<std::uint32_t>(reference.Channel(x, y, 1)) << 8) +
                                       (static_cast<std::uint32_t>(reference.Channel(x, y, 2)) << 16);
          different += test::Near(ours, theirs, 96) ? 0 : 1;
        }
      // Only the edge pixels of the two squares may differ.
      EXPECT_LT(different, 60) << rotate << fractional;
    }
}

TEST(PageRender, PageFileNames) {
  EXPECT_EQ(PageFileName(u"page%p.png", 3), u"page3.png");
  EXPECT_EQ(PageFileName(u"%p/p%p.png", 12), u"12/p12.png");
  EXPECT_EQ(PageFileName(u"out.png", 4), u"out4.png");
  // The number goes before the first occurrence of the extension, wherever it is.
  EXPECT_EQ(PageFileName(u"a.png/b.png", 7), u"a7.png/b.png");
  EXPECT_EQ(PageFileName(u"noextension", 2), u"2noextension");
}

std::string TwoPagePdf() {
  return test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                         "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 100 50] >>",
                         "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
                         "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << >> >>",
                         test::StreamBody("", "1 0 0 rg 0 0 50 50 re f")});
}

TEST(PageRender, PagesToFilesInEveryFormat) {
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(TwoPagePdf(), u""), TPDFDocument::kLoaded);
  const struct {
    std::int32_t Format;
    const char* Extension;
    std::string Signature;
  } cases[] = {
      {kFormatBMP, ".bmp", "BM"},
      {kFormatJPEG, ".jpg", "\xFF\xD8"},
      {kFormatWMF, ".wmf", "\xD7\xCD\xC6\x9A"},
      {kFormatEMF, ".emf", std::string("\x01\x00\x00\x00", 4)},
      {kFormatPNG, ".png", "\x89PNG"},
      {kFormatGIF, ".gif", "GIF8"},
      {kFormatTIFF, ".tif", "II*"},
      {kFormatEMFPlus, ".emf", std::string("\x01\x00\x00\x00", 4)},
      {kFormatHTML, ".html", "<"},
      {kFormatBilevelTIFF, ".tif", "II*"},
  };
  for (const auto& c : cases) {
    test::TTempDir folder;
    std::string errorText = "before";
    EXPECT_EQ(RenderPagesToFiles(document.PageTree(), 1, 2, 72, c.Format, 80,
                                 UTF8ToWide(folder.File(std::string("page%p") + c.Extension)),
                                 DefaultGDIPlusSettings(), errorText, {}),
              1);
    EXPECT_EQ(errorText, "");
    for (const char* page : {"1", "2"}) {
      const std::string bytes = test::ReadFileBytes(folder.File(std::string("page") + page + c.Extension));
      EXPECT_TRUE(bytes.starts_with(c.Signature)) << c.Format << " page " << page;
    }
  }
}

// A page that loses a picture or a mask (its own or a graphics state's) says which and why; a page that loses
// nothing has no errors.
TEST(PageRender, ContentThatCannotBeDecodedIsNamedInTheErrors) {
  // Two bytes of MMR data carry sixteen white rows, not the seventeen the region claims.
  const std::string jbig2 = test::JBIG2PageInformation(0, 64, 17) +
                            test::JBIG2Segment(1, 38, {}, test::JBIG2RegionInformation(64, 17) + '\x01' + "\xFF\xFF");
  const std::string jbig2Entries =
      "/Type /XObject /Subtype /Image /Width 64 /Height 17 /BitsPerComponent 1 /ColorSpace /DeviceGray "
      "/Filter /JBIG2Decode";
  const std::string red("\xFF\x00\x00", 3);
  const std::string rgbEntries = "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                                 "/ColorSpace /DeviceRGB";
  const struct {
    const char* Name;
    std::vector<std::string> Objects;
    const char* Expected;
    const char* Content = "100 0 0 100 0 0 cm /Im Do";
  } cases[] = {
      {"JBIG2 picture", {test::StreamBody(jbig2Entries, jbig2)}, "image 5 0 R not drawn: JBIG2 data: "},
      {"JBIG2 mask",
       {test::StreamBody(rgbEntries + " /SMask 6 0 R", red), test::StreamBody(jbig2Entries, jbig2)},
       "image 5 0 R drawn without its mask: JBIG2 data: "},
      {"JPEG", {test::StreamBody(rgbEntries + " /Filter /DCTDecode", "no JPEG")},
       "image 5 0 R not drawn: JPEG data cannot be read"},
      {"whole picture", {test::StreamBody(rgbEntries, red)}, ""},
      {"soft mask without its group", {}, "a soft mask without its group", "/Masked gs 0 0 50 50 re f"},
  };
  for (const auto& c : cases) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(test::OnePagePdf(test::TPageParts(
                                          c.Content,
                                          "<< /XObject << /Im 5 0 R >> /ExtGState << /Masked << /SMask << "
                                          "/S /Luminosity /G 9 0 R >> >> >> >>",
                                          c.Objects)),
                                      u""),
              TPDFDocument::kLoaded);
    TMemoryStream picture;
    std::string errorText = "before";
    RenderPageToStream(document.PageTree(), 1, kFormatPNG, 72, 75, DefaultGDIPlusSettings(), picture, errorText, 2, {});
    if (*c.Expected) {
      EXPECT_NE(errorText.find(c.Expected), std::string::npos) << c.Name << ": " << errorText;
    } else {
      EXPECT_EQ(errorText, "") << c.Name;
    }
    EXPECT_GT(picture.Size(), 0) << c.Name;
  }
}

TEST(PageRender, PngPageMatchesThePage) {
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(TwoPagePdf(), u""), TPDFDocument::kLoaded);
  test::TTempDir folder;
  std::string errorText;
  RenderPagesToFiles(document.PageTree(), 2, 2, 144, kFormatPNG, 0, UTF8ToWide(folder.File("out.png")),
                     DefaultGDIPlusSettings(), errorText, {});
  // Read back through an outside tool: 200 x 100 pixels, red on the left, white on the right.
  const test::TCommandResult info =
      test::RunCommand("file " + test::ShellQuote(folder.File("out2.png")));
  EXPECT_NE(info.Output.find("200 x 100"), std::string::npos) << info.Output;
  // Nothing for pages outside the range.
  RenderPagesToFiles(document.PageTree(), 3, 2, 72, kFormatPNG, 0, UTF8ToWide(folder.File("none.png")),
                     DefaultGDIPlusSettings(), errorText, {});
  EXPECT_FALSE(WideFileExists(UTF8ToWide(folder.File("none3.png"))));
}

// Pages of a range are written on another thread while the next renders, from bitmaps that go round: every
// file must be the bytes of that page rendered alone.
TEST(PageRender, RangeFilesAreThePagesRenderedOneByOne) {
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(test::ReadFileBytes(test::TestDataPath("pdf/tex-manual.pdf")), u""),
            TPDFDocument::kLoaded);
  test::TTempDir folder;
  for (const auto& [format, extension] : {std::pair{kFormatPNG, ".png"}, std::pair{kFormatBMP, ".bmp"},
                                          std::pair{kFormatJPEG, ".jpg"}}) {
    std::string errorText;
    RenderPagesToFiles(document.PageTree(), 1, 6, 30, format, 75, UTF8ToWide(folder.File(std::string("p") + extension)),
                       DefaultGDIPlusSettings(), errorText, {});
    for (std::int32_t page = 1; page <= 6; ++page) {
      TMemoryStream alone;
      RenderPageToStream(document.PageTree(), page, format, 30, 75, DefaultGDIPlusSettings(), alone, errorText, 2, {});
      std::string expected = alone.Data();
      // Only the stream form patches the resolution into a bitmap's header.
      if (format == kFormatBMP) std::fill(expected.begin() + 38, expected.begin() + 46, '\0');
      EXPECT_EQ(test::ReadFileBytes(folder.File("p" + std::to_string(page) + extension)), expected)
          << extension << " page " << page;
    }
  }
}

// A long range keeps only the fonts of the pages it is on: fonts it has passed go, and come back when a later
// page uses them again. Every page must still be drawn with its own fonts, as when it is rendered alone.
TEST(PageRender, ARangeThatDropsFontsItPassedDrawsEveryPageAsAlone) {
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(test::ManyFontsPdf(110, 80), u""), TPDFDocument::kLoaded);
  test::TTempDir folder;
  std::string errorText;
  RenderPagesToFiles(document.PageTree(), 1, 110, 36, kFormatPNG, 0, UTF8ToWide(folder.File("p.png")),
                     DefaultGDIPlusSettings(), errorText, {});
  std::string previous;
  for (std::int32_t page = 1; page <= 110; ++page) {
    TMemoryStream alone;
    RenderPageToStream(document.PageTree(), page, kFormatPNG, 36, 0, DefaultGDIPlusSettings(), alone, errorText, 2, {});
    const std::string written = test::ReadFileBytes(folder.File("p" + std::to_string(page) + ".png"));
    EXPECT_EQ(written, alone.Data()) << "page " << page;
    // The pages differ from each other, so that a page drawn with a neighbour's font would show.
    EXPECT_NE(written, previous) << "page " << page;
    previous = written;
  }
}

// A letter page that a picture of 2550 x 3300 pixels fills: a gray fax of text-like strokes and dots, or a
// JPEG of columns one pixel wide in black and white by turns beside a gradient. Drawn at 150 DPI, each is
// decoded at the size it is drawn, the fax averaged and the JPEG at half its size.
std::string ScannedLetterPage(bool fax) {
  constexpr std::int32_t kWidth = 2550, kHeight = 3300, kStride = (kWidth + 7) / 8;
  std::string picture, entries;
  if (fax) {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(kStride) * kHeight, 0);
    for (std::int32_t y = 0; y < kHeight; ++y)
      for (std::int32_t x = 0; x < kWidth; ++x)
        if ((y % 40 < 24 && x % 7 < 2 && (x / 120 + y / 40) % 3 != 0) || (y % 40 == 30 && x % 3 == 0))
          rows[static_cast<std::size_t>(y * kStride + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    picture = EncodeCCITTGroup4(rows, kWidth, kHeight, kStride);
    entries = "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 "
              "/Columns 2550 >>";
  } else {
    TBitmap bitmap(kWidth, kHeight, TPixelFormat::pf24bit);
    for (std::int32_t y = 0; y < kHeight; ++y) {
      std::uint8_t* pixel = bitmap.ScanLine(y);
      for (std::int32_t x = 0; x < kWidth; ++x, pixel += 3) {
        const auto ramp = static_cast<std::uint8_t>(x * 255 / kWidth);
        const std::uint8_t level = x < kWidth / 2 ? static_cast<std::uint8_t>(x % 2 * 255) : ramp;
        pixel[0] = level;
        pixel[1] = level;
        pixel[2] = x < kWidth / 2 ? level : static_cast<std::uint8_t>(y * 255 / kHeight);
      }
    }
    TPDFJPEGImage jpeg;
    jpeg.AssignBitmap(bitmap);
    jpeg.Options.Quality = 95;
    TMemoryStream coded;
    EXPECT_TRUE(jpeg.SaveToStream(coded));
    picture = coded.Data();
    entries = "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode";
  }
  test::TPageParts parts("q 612 0 0 792 0 0 cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>",
                         {test::StreamBody("/Subtype /Image /Width 2550 /Height 3300 " + entries, picture)});
  parts.MediaBox = "[0 0 612 792]";
  return test::OnePagePdf(parts);
}

// A BMP page larger than a few MiB at 32 bits is drawn and written band by band, from its bottom up, and never
// held whole, by the range render and by the stream form alike: both must be the page as a PNG (which is drawn
// whole) shows it, but for glyph edges that a band's shift may round a level or two apart. A picture drawn
// in every band is drawn in each as in the first, at the size it is drawn.
TEST(PageRender, BandedBitmapPagesAreThePageRenderedWhole) {
  const auto shared = [](const char* file) { return [file] { return test::ReadFileBytes(test::TestDataPath(file)); }; };
  const struct {
    const char* Name;
    std::function<std::string()> Pdf;
    std::int32_t Page;
    double Dpi;  // 32-bit sizes: 8.4 MB (three bands), 7.4 MB (two)
  } cases[] = {{"pdf/tex-manual.pdf", shared("pdf/tex-manual.pdf"), 5, 150},
               {"pdf/img-dct.pdf", shared("pdf/img-dct.pdf"), 1, 400},
               {"a fax page", [] { return ScannedLetterPage(true); }, 1, 150},
               {"a JPEG page", [] { return ScannedLetterPage(false); }, 1, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromString(c.Pdf(), u""), TPDFDocument::kLoaded);
    test::TTempDir folder;
    std::string errorText;
    RenderPagesToFiles(document.PageTree(), c.Page, c.Page, c.Dpi, kFormatBMP, 0, UTF8ToWide(folder.File("p%p.bmp")),
                       DefaultGDIPlusSettings(), errorText, {});
    EXPECT_EQ(errorText, "");
    TMemoryStream streamed, whole;
    RenderPageToStream(document.PageTree(), c.Page, kFormatBMP, c.Dpi, 0, DefaultGDIPlusSettings(), streamed,
                       errorText, 2, {});
    RenderPageToStream(document.PageTree(), c.Page, kFormatPNG, c.Dpi, 0, DefaultGDIPlusSettings(), whole, errorText,
                       2, {});
    ASSERT_GT(streamed.Size(), 4 << 20);
    test::WriteFileBytes(folder.File("streamed.bmp"), streamed.Data());
    test::WriteFileBytes(folder.File("whole.png"), whole.Data());
    const std::string banded = test::ReadFileBytes(folder.File("p" + std::to_string(c.Page) + ".bmp"));
    std::string expected = streamed.Data();
    std::fill(expected.begin() + 38, expected.begin() + 46, '\0');  // the resolution only the stream form has
    EXPECT_EQ(banded, expected);
    // Pixels of the banded page that differ from the whole one at all, and by more than a tenth.
    for (const char* fuzz : {"0", "10%"}) {
      const test::TCommandResult differing =
          test::RunCommand("compare -metric AE -fuzz " + std::string(fuzz) + " " +
                           test::ShellQuote(folder.File("streamed.bmp")) + " " +
                           test::ShellQuote(folder.File("whole.png")) + " null: 2>&1");
      const double pixels = std::atof(differing.Output.c_str());
      const double limit = std::string(fuzz) == "0" ? streamed.Size() / 3.0 / 2000 : 0;
      EXPECT_LE(pixels, limit) << "fuzz " << fuzz << ": " << differing.Output;
    }
  }
}

TEST(PageRender, BitmapToStreamCarriesItsResolution) {
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(TwoPagePdf(), u""), TPDFDocument::kLoaded);
  TMemoryStream stream;
  std::string errorText;
  RenderPageToStream(document.PageTree(), 1, kFormatBMP, 96, 0, DefaultGDIPlusSettings(), stream, errorText, 2, {});
  const std::string& bytes = stream.Data();
  ASSERT_GE(bytes.size(), 54u);
  std::int32_t perMetre[2];
  std::memcpy(perMetre, bytes.data() + 38, 8);
  EXPECT_EQ(perMetre[0], 3779);
  EXPECT_EQ(perMetre[1], 3779);
  EXPECT_EQ(stream.Position(), 46);
  // 24 bits per pixel, 134 x 67 pixels.
  EXPECT_EQ(bytes[28], 24);
  std::int32_t size[2];
  std::memcpy(size, bytes.data() + 18, 8);
  EXPECT_EQ(size[0], 134);
  EXPECT_EQ(size[1], 67);
}

// The probe's one-page form writes its picture straight into the file: the bytes are those the stream entry
// point gives, and a render or a file that fails leaves what was there before.
TEST(PageRender, TheProbesOnePageFileIsTheStreamsPictureOrNothing) {
  test::TTempDir folder;
  const std::string pdf = folder.File("two.pdf"), out = folder.File("page.bmp");
  test::WriteFileBytes(pdf, TwoPagePdf());
  const auto probe = [&](const std::string& arguments) {
    return test::RunCommand(std::string(PVX_PDFPROBE) + " render " + test::ShellQuote(pdf) + " " + arguments + " 2>&1");
  };
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(TwoPagePdf(), u""), TPDFDocument::kLoaded);
  for (const auto& [format, extension] : {std::pair{kFormatBMP, ".bmp"}, std::pair{kFormatPNG, ".png"}}) {
    const std::string file = folder.File(std::string("page2") + extension);
    const test::TCommandResult written = probe("2 " + test::ShellQuote(file) + " --dpi 150");
    ASSERT_EQ(written.Status, 0) << written.Output;
    TMemoryStream expected;
    std::string errorText;
    RenderPageToStream(document.PageTree(), 2, format, 150, 90, DefaultGDIPlusSettings(), expected, errorText, 2, {});
    EXPECT_EQ(test::ReadFileBytes(file), expected.Data()) << extension;
  }
  test::WriteFileBytes(out, "kept");
  const test::TCommandResult tooLarge = probe("1 " + test::ShellQuote(out) + " --dpi 1000000");
  EXPECT_EQ(tooLarge.Status, 1) << tooLarge.Output;
  EXPECT_NE(tooLarge.Output.find("cannot render"), std::string::npos) << tooLarge.Output;
  EXPECT_EQ(test::ReadFileBytes(out), "kept");
  const test::TCommandResult noFolder = probe("1 " + test::ShellQuote(folder.File("none/page.bmp")));
  EXPECT_EQ(noFolder.Status, 1) << noFolder.Output;
  EXPECT_NE(noFolder.Output.find("cannot write"), std::string::npos) << noFolder.Output;
  EXPECT_FALSE(WideFileExists(UTF8ToWide(folder.File("none/page.bmp"))));
  // Only the file remains in the folder: no temporary file is left behind.
  const test::TCommandResult listing = test::RunCommand("ls -A " + test::ShellQuote(folder.Path()));
  EXPECT_EQ(listing.Output, "page.bmp\npage2.bmp\npage2.png\ntwo.pdf\n");
}

TEST(PageRender, HostileOutputRequestsFailClearly) {
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(TwoPagePdf(), u""), TPDFDocument::kLoaded);
  TMemoryStream stream;
  std::string errorText;
  // A bitmap beyond the pixel budget cannot be allocated: the caller hears of it.
  EXPECT_ANY_THROW(RenderPageToStream(document.PageTree(), 1, kFormatPNG, 1e6, 0, DefaultGDIPlusSettings(), stream,
                                      errorText, 2, {}));
  // A page that does not exist renders blank.
  EXPECT_EQ(RenderPageToStream(document.PageTree(), 9, kFormatPNG, 72, 0, DefaultGDIPlusSettings(), stream,
                               errorText, 2, {}),
            1);
  EXPECT_ANY_THROW(RenderPagesToFiles(document.PageTree(), 1, 1, 72, kFormatPNG, 0, u"/nonexistent/folder/p.png",
                                      DefaultGDIPlusSettings(), errorText, {}));
}

TEST(PageRender, ARangeNamesThePageThatCouldNotBeDrawnApartFromAFileThatCouldNotBeWritten) {
  // Page 2 is too large for any picture at 72 DPI; pages 1 and 3 are small.
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                    "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 "
                                                    "/MediaBox [0 0 100 50] >>",
                                                    "<< /Type /Page /Parent 2 0 R >>",
                                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100000 100000] >>",
                                                    "<< /Type /Page /Parent 2 0 R >>"}),
                                    u""),
            TPDFDocument::kLoaded);
  // What the range raised, and whether it was taken for a file that could not be written.
  const auto failure = [&](std::int32_t format, const std::u16string& pattern) {
    std::string errorText;
    try {
      RenderPagesToFiles(document.PageTree(), 1, 3, 72, format, 75, pattern, DefaultGDIPlusSettings(), errorText, {});
    } catch (const std::exception& error) {
      return std::pair{std::string(error.what()), dynamic_cast<const TPageNotWritten*>(&error) != nullptr};
    }
    return std::pair{std::string("no failure"), false};
  };
  // Every way a range is written: a BMP in bands, a PNG after the page, a JPEG on another thread.
  for (const auto& [format, extension] : {std::pair{kFormatBMP, ".bmp"}, std::pair{kFormatPNG, ".png"},
                                          std::pair{kFormatJPEG, ".jpg"}}) {
    SCOPED_TRACE(extension);
    test::TTempDir temp;
    EXPECT_EQ(failure(format, UTF8ToWide(temp.File(std::string("p%p") + extension))),
              std::pair(std::string("Page 2 could not be drawn: Bitmap size out of range."), false));
    for (int page = 1; page <= 3; ++page)
      EXPECT_EQ(std::filesystem::exists(temp.File("p" + std::to_string(page) + extension)), page == 1) << page;
    EXPECT_EQ(failure(format, UTF8ToWide(temp.File(std::string("missing/p%p") + extension))),
              std::pair(std::string("Page 1 could not be written: No such file or directory."), true));
  }
}

// libuemf is loaded when the first metafile is written; where it cannot be, metafile pages fail with the
// reason and leave no file behind (an older file of the name stays as it was), while the picture formats
// carry on.
TEST(PageRender, WithoutTheMetafileLibraryMetafilePagesFailAndLeaveNoFile) {
  if (!test::InChildWithoutLibrary("libuemf.so.0")) return;
  TPDFDocument document;
  ASSERT_EQ(document.LoadFromString(TwoPagePdf(), u""), TPDFDocument::kLoaded);
  for (const std::int32_t format : {kFormatEMF, kFormatWMF, kFormatEMFPlus}) {
    SCOPED_TRACE(format);
    test::TTempDir folder;
    test::WriteFileBytes(folder.File("page2.emf"), "older");
    std::string errorText;
    try {
      RenderPagesToFiles(document.PageTree(), 1, 2, 72, format, 0, UTF8ToWide(folder.File("page%p.emf")),
                         DefaultGDIPlusSettings(), errorText, {});
      ADD_FAILURE() << "a metafile was written without libuemf";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find("libuemf.so.0"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(std::filesystem::exists(folder.File("page1.emf")));
    EXPECT_EQ(test::ReadFileBytes(folder.File("page2.emf")), "older");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
  }
  test::TTempDir folder;
  std::string errorText;
  EXPECT_EQ(RenderPagesToFiles(document.PageTree(), 1, 2, 72, kFormatPNG, 0, UTF8ToWide(folder.File("page%p.png")),
                               DefaultGDIPlusSettings(), errorText, {}),
            1);
  EXPECT_TRUE(test::ReadFileBytes(folder.File("page2.png")).starts_with("\x89PNG"));
}

}  // namespace
}  // namespace pvx

namespace pvx {
namespace {

// A "printer" whose printable area is a bitmap: a 300 x 400 pixel sheet at 72 DPI, printable but for
// margins all round.
struct TPaperPrint {
  TPaperPrint(const std::string& mediaBox, const std::string& pageEntries, std::uint8_t scaling, bool autoRotate,
              std::int32_t margin = 0)
      : Paper(300 - 2 * margin, 400 - 2 * margin, TPixelFormat::pf32bit),
        Page([&] {
          test::TPageParts parts("1 0 0 rg 0 0 100 100 re f");
          parts.MediaBox = mediaBox;
          parts.PageEntries = pageEntries;
          return parts;
        }()) {
    Page.Renderer.PrinterCanvas = &Paper.Canvas();
    Page.Renderer.PrinterPage = {300 - 2 * margin, 400 - 2 * margin, 300, 400, margin, margin};
    Page.Renderer.PrintScaling = scaling;
    Page.Renderer.PrintAutoRotate = autoRotate;
    Page.Render(1, 72, TPDFRenderKind::Printer);
  }

  bool Red(std::int32_t x, std::int32_t y) const { return test::Near(Paper.PixelColor(x, y) & 0xFFFFFF, test::kRed); }

  // The bounds of the red pixels: left, top, right, bottom (inclusive), all -1 when there are none.
  std::array<std::int32_t, 4> RedBounds() const {
    std::array<std::int32_t, 4> bounds{-1, -1, -1, -1};
    for (std::int32_t y = 0; y < Paper.Height(); ++y)
      for (std::int32_t x = 0; x < Paper.Width(); ++x)
        if (Red(x, y)) {
          if (bounds[0] < 0 || x < bounds[0]) bounds[0] = x;
          if (bounds[1] < 0) bounds[1] = y;
          bounds[2] = std::max(bounds[2], x);
          bounds[3] = y;
        }
    return bounds;
  }

  TBitmap Paper;
  TRenderedDocument Page;
};

using TBounds = std::array<std::int32_t, 4>;

TEST(PagePrint, ScalingAndPlacement) {
  // Actual size: the page at the sheet's top left corner.
  EXPECT_EQ(TPaperPrint("[0 0 100 100]", "", 0, false).RedBounds(), (TBounds{0, 0, 99, 99}));
  // Shrink only: a small page keeps its size and is centred.
  EXPECT_EQ(TPaperPrint("[0 0 100 100]", "", 2, false).RedBounds(), (TBounds{100, 150, 199, 249}));
  // Fit: enlarged by 3 to the sheet's width and centred vertically.
  EXPECT_EQ(TPaperPrint("[0 0 100 100]", "", 1, false).RedBounds(), (TBounds{0, 50, 299, 349}));
  // Margins: the device pixels start at the printable area's corner.
  EXPECT_EQ(TPaperPrint("[0 0 100 100]", "", 0, false, 10).RedBounds(), (TBounds{0, 0, 89, 89}));
  EXPECT_EQ(TPaperPrint("[0 0 100 100]", "", 2, false, 10).RedBounds(), (TBounds{90, 140, 189, 239}));
  // An empty CropBox prints the MediaBox, not a page of one point.
  EXPECT_EQ(TPaperPrint("[0 0 100 100]", "/CropBox [0 0 0 0]", 2, false).RedBounds(), (TBounds{100, 150, 199, 249}));
}

TEST(PagePrint, LandscapePagesTurnOrFit) {
  // A 200 x 100 page, red on its left half, on a portrait sheet: turned a quarter and scaled by 2, the red
  // half lies at the bottom.
  const TPaperPrint turned("[0 0 200 100]", "", 1, true);
  EXPECT_EQ(turned.RedBounds(), (TBounds{50, 200, 249, 399}));
  // Without turning it is fitted across the width, 1.5 times, centred.
  const TPaperPrint fitted("[0 0 200 100]", "", 1, false);
  EXPECT_EQ(fitted.RedBounds(), (TBounds{0, 125, 149, 274}));
  // A page rotated by /Rotate prints as an unrotated page of its rotated size: the red square, at the
  // bottom left of the unrotated 100 x 200 page, comes to the top left.
  const TPaperPrint rotated("[0 0 100 200]", "/Rotate 90", 1, false);
  EXPECT_EQ(rotated.RedBounds(), (TBounds{0, 125, 149, 274}));
}

}  // namespace
}  // namespace pvx
