// Printing through the engine interface on a private print server: the job's pages, paper, title and
// drawing read back from the PDF the test printer receives, the clipping of the page range, the selected
// page, and the printers that are not there.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "engine/api/parvix.h"
#include "engine/render/page_render.h"
#include "platform/print/printer.h"
#include "tests/engine/api/api_test_support.h"
#include "tests/engine/images/outside_tools.h"
#include "tests/platform/print/private_print_server.h"
#include "tests/support/pdf_builder.h"

namespace pvx {
namespace {

constexpr int kDPI = 30;

// Pages of 100 x 100 points: a red square in the lower left quarter, then a blue one in the upper right.
std::string TwoSquaresPdf() {
  return test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                         "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources << >> >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 5 0 R >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 6 0 R >>",
                         test::StreamBody("", "1 0 0 rg 0 0 50 50 re f"),
                         test::StreamBody("", "0 0 1 rg 50 50 50 50 re f")});
}

class ParvixPrinting : public test::PrintServerTest {
protected:
  static void TearDownTestSuite() {
    PrintServerTest::TearDownTestSuite();
    // The blank that starts every job keeps its font in cairo's caches.
    cairo_debug_reset_static_data();
  }

  // The PDF the printer received for the last job, in a file of the test's folder.
  std::string PrintedFile(const std::string& printer) {
    const std::string path = fFolder.File("job.pdf");
    test::WriteFileBytes(path, Server->WaitForOutput(printer));
    return path;
  }

  // Starts a printer's output afresh, so that a job that never comes leaves nothing behind.
  void ClearOutput(const std::string& printer) { std::remove(Server->OutputOf(printer).c_str()); }

  // The title of the print server's newest job.
  static std::string NewestJobTitle() {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    std::string title;
    int newest = 0;
    for (int i = 0; i < count; ++i)
      if (jobs[i].id > newest) {
        newest = jobs[i].id;
        title = jobs[i].title ? jobs[i].title : "";
      }
    cupsFreeJobs(count, jobs);
    return title;
  }

  test::TTempDir fFolder;
};

// A range printed at actual size: one sheet per page, the page's drawing at the sheet's top left corner,
// the title of the options code on the job, the selected page kept, the error text empty.
TEST_F(ParvixPrinting, PrintsTheRangeAsOneJobOfA4Sheets) {
  TParvix parvix;
  ASSERT_EQ(parvix.LoadFromString(TwoSquaresPdf(), u""), 1);
  ASSERT_EQ(parvix.SelectPage(2), 1);
  ClearOutput(kPaperPrinter);
  // Printer names are looked up case-insensitively.
  EXPECT_EQ(parvix.PrintPages(u"office_LASER", 1, 5, parvix.BuildPrintOptions(0, 0, u"Squares \u00e9t\u00e9")), 1);
  EXPECT_EQ(parvix.RenderError(), "");
  EXPECT_EQ(parvix.SelectedPage(), 2);
  EXPECT_EQ(NewestJobTitle(), "Squares \xC3\xA9t\xC3\xA9");

  const std::string printed = PrintedFile(kPaperPrinter);
  EXPECT_EQ(test::PdfinfoField(printed, "Pages"), "2");
  const std::string size = test::PdfinfoField(printed, "Page size");
  EXPECT_NE(size.find("(A4)"), std::string::npos) << size;
  // The squares at 30 dpi: 100 points are 41.7 pixels from the sheet's top left corner.
  const struct {
    int Page, X, Y;
    int Red, Blue;
  } samples[] = {
      {1, 10, 32, 255, 0}, {1, 32, 17, 255, 255}, {2, 32, 17, 0, 255}, {2, 10, 32, 255, 255}, {2, 100, 100, 255, 255},
  };
  for (const auto& s : samples) {
    const test::TRenderedPage sheet(printed, s.Page, kDPI);
    ASSERT_GT(sheet.Width, 0);
    EXPECT_NEAR(sheet.Channel(s.X, s.Y, 0), s.Red, 40) << s.Page << ": " << s.X << ", " << s.Y;
    EXPECT_NEAR(sheet.Channel(s.X, s.Y, 2), s.Blue, 40) << s.Page << ": " << s.X << ", " << s.Y;
  }
}

// A real page fitted to the printable area keeps its text: pdftotext cannot read outlines, so the drawing
// is compared with pdftoppm's rendering of the original page, scaled and centred as printed.
TEST_F(ParvixPrinting, FittedPageShowsTheOriginalPage) {
  TParvix parvix;
  ASSERT_EQ(parvix.LoadFromFile(test::SharedPdf("tex-manual.pdf"), u""), 1);
  ClearOutput(kPaperPrinter);
  EXPECT_EQ(parvix.PrintPages(test::Wide(kPaperPrinter), 3, 3, 1), 1);
  EXPECT_EQ(parvix.RenderError(), "");
  const std::string printed = PrintedFile(kPaperPrinter);
  EXPECT_EQ(test::PdfinfoField(printed, "Pages"), "1");
  // Letter fitted into the A4 printable area (18 to 577 by 36 to 806 points): scale 559 / 612, centred.
  const double scale = 559.0 / 612;
  const double left = 18, top = 36 + (770 - 792 * scale) / 2;
  const int dpi = 40;
  const test::TRenderedPage sheet(printed, 1, dpi);
  const test::TRenderedPage original(test::TestDataPath("pdf/tex-manual.pdf"), 3, static_cast<int>(dpi * scale + 0.5));
  ASSERT_GT(sheet.Width, 0);
  ASSERT_GT(original.Width, 0);
  const int offsetX = static_cast<int>(left * dpi / 72 + 0.5), offsetY = static_cast<int>(top * dpi / 72 + 0.5);
  // Glyph edges differ between any two renderers: the pages are compared in blocks of 8 x 8 pixels, each
  // either holding ink (a dark pixel) or not.
  constexpr int kBlock = 8;
  const auto inked = [](const test::TRenderedPage& page, int left, int top) {
    for (int y = top; y < top + kBlock && y < page.Height; ++y)
      for (int x = left; x < left + kBlock && x < page.Width; ++x)
        if (page.Channel(x, y, 1) < 128) return true;
    return false;
  };
  int blocks = 0, inkedBlocks = 0, same = 0;
  for (int y = 0; y + kBlock <= original.Height; y += kBlock)
    for (int x = 0; x + kBlock <= original.Width; x += kBlock) {
      const bool theirs = inked(original, x, y);
      ++blocks;
      inkedBlocks += theirs;
      same += theirs == inked(sheet, x + offsetX, y + offsetY);
    }
  std::printf("fitted page: %d of %d blocks inked, %d alike\n", inkedBlocks, blocks, same);
  EXPECT_GT(inkedBlocks, blocks / 10);
  EXPECT_GT(same, blocks * 9 / 10);
}

// A page whose MediaBox numbers are references is printed at its own 100 x 100 points, not at the default
// 612 x 792 (which put its drawing at the foot of the sheet).
TEST_F(ParvixPrinting, PageBoxGivenByReference) {
  TParvix parvix;
  ASSERT_EQ(parvix.LoadFromString(
                test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [5 0 R 5 0 R 6 0 R 6 0 R] /Contents 4 0 R >>",
                                test::StreamBody("", "1 0 0 rg 0 0 50 50 re f"), "0", "100"}),
                u""),
            1);
  ClearOutput(kPaperPrinter);
  EXPECT_EQ(parvix.PrintPages(test::Wide(kPaperPrinter), 1, 1, 0), 1);
  EXPECT_EQ(parvix.RenderError(), "");
  const test::TRenderedPage sheet(PrintedFile(kPaperPrinter), 1, kDPI);
  ASSERT_GT(sheet.Width, 0);
  // The red square at the sheet's top left corner, as for a box written as numbers.
  EXPECT_NEAR(sheet.Channel(10, 32, 0), 255, 40);
  EXPECT_NEAR(sheet.Channel(10, 32, 2), 0, 40);
  EXPECT_NEAR(sheet.Channel(32, 17, 2), 255, 40);
}

// A printer object pointed at its printer by the caller, options without a title or with an index that
// names no registered title: the default title. A range that ends before it starts prints its first page;
// one that starts past the last page prints the one empty sheet that every job has.
TEST_F(ParvixPrinting, PrintWithPrinterFallsBackToTheDefaultTitle) {
  TParvix parvix;
  ASSERT_EQ(parvix.LoadFromString(TwoSquaresPdf(), u""), 1);
  const struct {
    std::int32_t First, Last, Options;
    const char* Pages;
  } cases[] = {
      {1, 2, 0, "2"},
      {2, 1, 0, "1"},
      {5, 9, 0, "1"},
      {0, 1, (451 << 8) | 1, "1"},
  };
  for (const auto& c : cases) {
    TPrinter printer;
    printer.SetPrinter(kRawPrinter, "WINSPOOL", "");
    ClearOutput(kRawPrinter);
    EXPECT_EQ(parvix.PrintWithPrinter(printer, c.First, c.Last, c.Options), 1);
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(NewestJobTitle(), "Parvix Library Document");
    EXPECT_EQ(test::PdfinfoField(PrintedFile(kRawPrinter), "Pages"), c.Pages) << c.First << "-" << c.Last;
  }
}

// Names that are no installed printer: 0 before any job starts, and the error text of the last call kept.
TEST_F(ParvixPrinting, UnknownPrintersStartNoJob) {
  TParvix parvix;
  ASSERT_EQ(parvix.LoadFromString(TwoSquaresPdf(), u""), 1);
  EXPECT_TRUE(parvix.IsPrinterKnown(test::Wide(kRawPrinter)));
  EXPECT_TRUE(parvix.IsPrinterKnown(u"OFFICE_laser"));
  ASSERT_EQ(parvix.RenderPagesToFiles(72, 1, 1, kFormatPNG, u"/nonexistent-folder/p%p.png"), 0);
  const std::string error = parvix.RenderError();
  ASSERT_NE(error, "");
  for (const std::u16string name : {u"", u"Office", u"Office_Laser2", u"Drucker-Buro", u"Office_Laser "}) {
    EXPECT_FALSE(parvix.IsPrinterKnown(name));
    ClearOutput(kPaperPrinter);
    EXPECT_EQ(parvix.PrintPages(name, 1, 2, 0), 0);
    EXPECT_EQ(parvix.RenderError(), error);
    EXPECT_EQ(test::RunCommand("test -e " + test::ShellQuote(Server->OutputOf(kPaperPrinter))).Status, 1);
  }
}

}  // namespace
}  // namespace pvx
