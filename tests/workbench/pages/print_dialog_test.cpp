// Printing the open document through the print dialog on a private print server: the dialog lists the
// server's printers and the document's pages, and the chosen range reaches the chosen printer's file.
#include <cairo.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <cstdio>
#include <map>

#include "engine/api/parvix.h"
#include "tests/engine/images/outside_tools.h"
#include "tests/platform/print/private_print_server.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/progress_cancel.h"
#include "tests/workbench/pages/page_test_support.h"
#include "tests/workbench/pages/pdf_output_oracle.h"
#include "workbench/pages/print_dialog.h"

namespace pvx {
namespace {

// Four pages of 100 x 100 points, each filled with one colour: red, green, blue, black.
std::string ColouredPagesPdf() {
  const char* const colours[] = {"1 0 0", "0 1 0", "0 0 1", "0 0 0"};
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>"};
  for (int page = 0; page < 4; ++page)
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents " + std::to_string(7 + page) + " 0 R >>");
  for (const char* colour : colours) bodies.push_back(test::StreamBody("", std::string(colour) + " rg 0 0 100 100 re f"));
  return test::BuildPdf(bodies);
}

// The colour that covers most of the non-white pixels of a printed sheet, as "r g b" rounded to 0 or 1.
std::string InkOf(const std::string& pdf, int page) {
  const test::TRenderedPage sheet(pdf, page, 20);
  std::map<std::string, int> counts;
  for (int y = 0; y < sheet.Height; ++y)
    for (int x = 0; x < sheet.Width; ++x) {
      std::string colour;
      for (int channel = 0; channel < 3; ++channel) colour += sheet.Channel(x, y, channel) > 128 ? "1" : "0";
      if (colour != "111") ++counts[colour];
    }
  std::string most;
  for (const auto& [colour, count] : counts)
    if (most.empty() || count > counts[most]) most = colour;
  return most;
}

class PrintDialog : public test::PrintServerTest {
protected:
  static void TearDownTestSuite() {
    PrintServerTest::TearDownTestSuite();
    cairo_debug_reset_static_data();
  }
  test::TTestPageContext Page;
  test::TTempDir fFolder;
};

TEST_F(PrintDialog, PrintsTheChosenRangeOnTheChosenPrinter) {
  TParvix pdf;
  ASSERT_EQ(pdf.LoadFromString(ColouredPagesPdf(), u""), 1);
  std::remove(Server->OutputOf(kPaperPrinter).c_str());
  Page.Drive = test::DriveAs<TPrintDialog>([](TPrintDialog& dialog) {
    // Both printers of the server, the whole document preset.
    ASSERT_EQ(dialog.PrinterCombo().count(), 2);
    EXPECT_NE(dialog.PrinterCombo().findText(QString::fromStdString(kRawPrinter)), -1);
    EXPECT_EQ(dialog.FromSpin().value(), 1);
    EXPECT_EQ(dialog.ToSpin().value(), 4);
    EXPECT_EQ(dialog.ToSpin().maximum(), 4);
    dialog.PrinterCombo().setCurrentIndex(dialog.PrinterCombo().findText(QString::fromStdString(kPaperPrinter)));
    dialog.FromSpin().setValue(2);
    dialog.ToSpin().setValue(3);
    dialog.Buttons().button(QDialogButtonBox::Ok)->click();
  });
  // The pages are made for the printer while the window turns.
  QString shown;
  QTimer::singleShot(0, [&shown] { shown = test::ShownProgressText(); });
  PrintDocument(Page.Context(), &pdf, u"Coloured pages");
  EXPECT_EQ(shown, "Printing...");
  EXPECT_EQ(Page.ModalRuns, 1);
  EXPECT_TRUE(Page.Messages.empty());
  const std::string printed = fFolder.File("job.pdf");
  test::WriteFileBytes(printed, Server->WaitForOutput(kPaperPrinter));
  EXPECT_EQ(test::PdfinfoPages(printed), 2);
  EXPECT_EQ(InkOf(printed, 1), "010");
  EXPECT_EQ(InkOf(printed, 2), "001");
}

TEST_F(PrintDialog, CancelledOrWithoutADocumentNothingIsPrinted) {
  TParvix pdf;
  ASSERT_EQ(pdf.LoadFromString(ColouredPagesPdf(), u""), 1);
  std::remove(Server->OutputOf(kPaperPrinter).c_str());
  PrintDocument(Page.Context(), nullptr, u"none");
  EXPECT_EQ(Page.ModalRuns, 0);
  PrintDocument(Page.Context(), &pdf, u"cancelled");  // the dialog is left with Cancel
  EXPECT_EQ(Page.ModalRuns, 1);
  EXPECT_EQ(Server->WaitForOutput(kPaperPrinter), "");
}

TEST(PrintDialogWithoutPrinters, SaysSoAndCannotBeConfirmed) {
  test::OffscreenApplication();
  TPrintDialog dialog(nullptr, {}, 3);
  EXPECT_EQ(dialog.PrinterCombo().count(), 0);
  EXPECT_FALSE(dialog.Buttons().button(QDialogButtonBox::Ok)->isEnabled());
  EXPECT_EQ(dialog.PrinterName(), u"");
}

}  // namespace
}  // namespace pvx
