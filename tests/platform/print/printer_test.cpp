/*
 * Prints through TPrinter to a CUPS server of the tests' own and examines the PDF files its queues
 * write. SetPrinter chooses the queue, BeginDoc opens a job with its first page, drawing goes
 * through Canvas or Handle, and EndDoc hands the job over and raises if the queue refuses it.
 * WaitForOutput then collects the file, which pdfinfo, pdftotext and gs take apart. The server is
 * shared by all tests of the fixture, so a test that changes the connection has to restore it.
 */
#include "platform/print/printer.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "tests/platform/print/private_print_server.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

class PrinterTest : public test::PrintServerTest {
protected:
  // This hides the base function of the same name, so it has to call it, or the server would not
  // be stopped here.
  static void TearDownTestSuite() {
    PrintServerTest::TearDownTestSuite();
    // Text drawing keeps fonts in cairo's and fontconfig's caches for the life of the process.
    cairo_debug_reset_static_data();
    // Cairo's caches hold fontconfig objects, so they are emptied before fontconfig is shut down.
    FcFini();
  }
};

// A pdfinfo, pdftotext or gs run over a printed document.
std::string ToolOutput(const std::string& document, const std::string& command, const std::string& after = "") {
  // The folder lives until the tool has finished. The last parameter is for operands that follow
  // the file name, such as the "-" that sends pdftotext's result to standard output.
  test::TTempDir folder;
  test::WriteFileBytes(folder.File("job.pdf"), document);
  return test::RunCommand(command + " " + test::ShellQuote(folder.File("job.pdf")) + after + " 2>&1").Output;
}

// Coordinates are device pixels from the corner of the printable area. The outline is recorded
// first and then filled with the current brush, so callers choose the brush beforehand.
void FillRect(TPrinter& printer, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  TDeviceContext& context = printer.Handle();
  context.BeginPath();
  context.MoveToEx(left, top);
  context.LineTo(right, top);
  context.LineTo(right, bottom);
  context.LineTo(left, bottom);
  context.CloseFigure();
  context.EndPath();
  context.FillPath();
}

TEST_F(PrinterTest, ListsTheServersPrintersInUTF8) {
  const std::vector<std::string> names = EnumPrinters();
  // The raw queue comes first although it was added second, and its name has to arrive with the
  // two UTF-8 bytes of the u-umlaut intact.
  EXPECT_EQ(names, (std::vector<std::string>{kRawPrinter, kPaperPrinter}));
}

TEST_F(PrinterTest, ListIsEmptyWhenTheServerCannotBeReached) {
  cupsSetServer("/nonexistent/cups.sock");
  const std::vector<std::string> names = EnumPrinters();
  // The address is put back at once, because later tests use the same server.
  cupsSetServer(Server->Socket().c_str());
  EXPECT_TRUE(names.empty());
}

TEST_F(PrinterTest, PaperAndResolutionComeFromTheQueue) {
  struct TCase {
    std::string Name;
    TPrinterGeometry Expected;
  };
  // The PPD's A4 at 600 dpi with margins of 18 and 36 points; the raw queue tells nothing and gets A4 at
  // 300 dpi without margins.
  const TCase cases[] = {
      {kPaperPrinter, {595, 842, 600, 4958, 7017, 150, 300, 4658, 6417}},
      {kRawPrinter, {595.28, 841.89, 300, 2480, 3508, 0, 0, 2480, 3508}},
  };
  // For the first case 595 points at 600 dpi are 595 * 600 / 72 = 4958 pixels, and 842 points are
  // 7017. Margins of 18 and 36 points are 150 and 300 pixels, which leaves 4958 - 300 = 4658 by
  // 7017 - 600 = 6417 to print on.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPrinter printer;
    printer.SetPrinter(c.Name, "WINSPOOL", "");
    EXPECT_EQ(printer.PrinterName(), c.Name);
    const TDeviceContext* handle = &printer.Handle();
    // One pixel of slack: the queue keeps the paper in hundredths of a millimetre.
    EXPECT_NEAR(GetDeviceCaps(handle, TDeviceCap::LogPixelsY), c.Expected.PixelsPerInch, 0);
    EXPECT_NEAR(GetDeviceCaps(handle, TDeviceCap::PhysicalWidth), c.Expected.PhysicalWidth, 1);
    EXPECT_NEAR(GetDeviceCaps(handle, TDeviceCap::PhysicalHeight), c.Expected.PhysicalHeight, 1);
    EXPECT_NEAR(GetDeviceCaps(handle, TDeviceCap::PhysicalOffsetX), c.Expected.PhysicalOffsetX, 1);
    EXPECT_NEAR(GetDeviceCaps(handle, TDeviceCap::PhysicalOffsetY), c.Expected.PhysicalOffsetY, 1);
    EXPECT_NEAR(printer.PageWidth(), c.Expected.PageWidth, 1);
    EXPECT_NEAR(printer.PageHeight(), c.Expected.PageHeight, 1);
    EXPECT_EQ(GetDeviceCaps(handle, TDeviceCap::HorzRes), printer.PageWidth());
    EXPECT_EQ(GetDeviceCaps(handle, TDeviceCap::VertRes), printer.PageHeight());
    // The font turns points into pixels with this value: 12 points are 100 pixels at 600 dpi but
    // 50 at 300.
    EXPECT_EQ(printer.Canvas().Font.PixelsPerInch, c.Expected.PixelsPerInch);
  }
  // A bitmap has no paper, so its physical width is 0; a null handle gives 0 as well.
  TBitmap bitmap(4, 4, TPixelFormat::pf32bit);
  EXPECT_EQ(GetDeviceCaps(&bitmap.Canvas().Handle(), TDeviceCap::PhysicalWidth), 0);
  EXPECT_EQ(GetDeviceCaps(nullptr, TDeviceCap::LogPixelsX), 0);
}

TEST_F(PrinterTest, PrintsPagesWithTextAndDrawingsInThePrintableArea) {
  TPrinter printer;
  printer.SetPrinter(kPaperPrinter, "WINSPOOL", "");
  printer.Title = "Quarterly report";
  // All jobs of a queue go to the same file, so an earlier test's output is removed, or it could
  // be taken for this job's.
  std::remove(Server->OutputOf(kPaperPrinter).c_str());
  printer.BeginDoc();
  EXPECT_TRUE(printer.Printing());
  printer.Canvas().Brush.Color = 0x0000FF;
  // One inch wide and half an inch high, from the printable area's corner.
  FillRect(printer, 0, 0, 600, 300);
  printer.NewPage();
  printer.Canvas().Font.Size = 12;
  printer.Canvas().Brush.Style = TBrushStyle::bsClear;
  printer.Canvas().TextOut(600, 600, "Hello printer");
  TBitmap picture(2, 2, TPixelFormat::pf24bit);
  picture.Fill(0x00FF00);
  // Four pixels are stretched to 600 by 300, one inch by half an inch at this resolution.
  printer.Canvas().CopyRect({1200, 1200, 1800, 1500}, picture, {0, 0, 2, 2});
  printer.EndDoc();
  EXPECT_FALSE(printer.Printing());
  EXPECT_GT(printer.JobId(), 0);

  const std::string document = Server->WaitForOutput(kPaperPrinter);
  ASSERT_EQ(document.substr(0, 5), "%PDF-");
  const std::string info = ToolOutput(document, "pdfinfo");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  // The first page has a drawing but no text, so pdftotext may give nothing but blanks, line ends
  // and a form feed.
  EXPECT_EQ(ToolOutput(document, "pdftotext -f 1 -l 1 -layout", " -").find_first_not_of(" \n\f"), std::string::npos);
  EXPECT_NE(ToolOutput(document, "pdftotext -f 2 -l 2 -layout", " -").find("Hello printer"), std::string::npos);
  // The rectangle lies at the printable area's corner: 18 points from the left, 36 from the top.
  const std::string box =
      ToolOutput(document, "gs -q -dSAFER -dNOPAUSE -dBATCH -dFirstPage=1 -dLastPage=1 -sDEVICE=bbox");
  // gs writes the bounding box to standard error, which ToolOutput merges into its result.
  const std::size_t at = box.find("%%HiResBoundingBox:");
  ASSERT_NE(at, std::string::npos) << box;
  double left = 0, bottom = 0, right = 0, top = 0;
  // Four percent signs in the format stand for the two in the text.
  ASSERT_EQ(std::sscanf(box.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &left, &bottom, &right, &top), 4);
  // The box is in points, with y measured from the bottom of the page. 600 pixels are 72 points,
  // so the right edge is 18 + 72 = 90; 300 pixels are 36, so the box runs from 842 - 36 = 806 down
  // to 770.
  EXPECT_NEAR(left, 18, 0.5);
  EXPECT_NEAR(right, 90, 0.5);
  EXPECT_NEAR(top, 842 - 36, 0.5);
  EXPECT_NEAR(bottom, 842 - 72, 0.5);

  // The queue shows the job under its title.
  cups_job_t* jobs = nullptr;
  // The job is finished by now, so jobs of every state are asked for, not just the active ones.
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kPaperPrinter.c_str(), 0, CUPS_WHICHJOBS_ALL);
  bool titled = false;
  for (int i = 0; i < count; ++i)
    titled |= jobs[i].id == printer.JobId() && std::string(jobs[i].title) == "Quarterly report";
  cupsFreeJobs(count, jobs);
  EXPECT_TRUE(titled);
}

TEST_F(PrinterTest, EmptyJobPrintsOneBlankPage) {
  TPrinter printer;
  printer.SetPrinter(kRawPrinter, "WINSPOOL", "");
  std::remove(Server->OutputOf(kRawPrinter).c_str());
  // BeginDoc has already opened a page, so a job without any drawing still has one.
  printer.BeginDoc();
  printer.EndDoc();
  const std::string info = ToolOutput(Server->WaitForOutput(kRawPrinter), "pdfinfo");
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
}

TEST_F(PrinterTest, MisuseAndRefusedJobsRaise) {
  TPrinter printer;
  printer.SetPrinter(kRawPrinter, "WINSPOOL", "");
  // Both calls need an open job, and none has been started.
  EXPECT_THROW(printer.EndDoc(), EPrinter);
  EXPECT_THROW(printer.NewPage(), EPrinter);
  printer.BeginDoc();
  EXPECT_THROW(printer.BeginDoc(), EPrinter);
  // The queue cannot change in the middle of a job. Neither refusal harms the open job, which
  // EndDoc still completes below.
  EXPECT_THROW(printer.SetPrinter(kPaperPrinter, "", ""), EPrinter);
  printer.EndDoc();

  TPrinter missing;
  // SetPrinter takes the name without complaint, even when the server has no such queue.
  missing.SetPrinter("No_Such_Printer", "WINSPOOL", "");
  EXPECT_EQ(missing.PrinterName(), "No_Such_Printer");
  missing.BeginDoc();
  // Drawing goes nowhere harmful, and the queue's refusal is reported when the job is handed over.
  FillRect(missing, 0, 0, 10, 10);
  EXPECT_THROW(missing.EndDoc(), EPrinter);
  // The failed EndDoc still closes the job, so the object is not left in the printing state.
  EXPECT_FALSE(missing.Printing());
}

}  // namespace
}  // namespace pvx
