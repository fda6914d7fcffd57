/*
 * Checks the printer wrapper first on a null printer, where calls must pass quietly and sizes read
 * zero, then on a printer of a private print server, where canvas, handle and page sizes must be
 * the wrapped TPrinter's own. The printed job is judged by the file the server puts out, and the
 * printer list by the names that server offers.
 */
#include "engine/render/pvx_printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tests/platform/print/private_print_server.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

TEST(PVXPrinter, WithoutAPrinterEveryOperationDoesNothing) {
  TPVXPrinter job(nullptr);
  job.SetTitle("Nothing");
  job.BeginDoc();
  job.NewPage();
  job.EndDoc();
  EXPECT_EQ(job.Canvas(), nullptr);
  EXPECT_EQ(job.Handle(), nullptr);
  EXPECT_EQ(job.PageWidth(), 0);
  EXPECT_EQ(job.PageHeight(), 0);
  EXPECT_EQ(GetDeviceCaps(job.Handle(), TDeviceCap::PhysicalWidth), 0);
}

using PVXPrinterJobTest = test::PrintServerTest;

TEST_F(PVXPrinterJobTest, RunsAJobOnTheChosenPrinter) {
  TPrinter printer;
  printer.SetPrinter(kPaperPrinter, "WINSPOOL", "");
  TPVXPrinter job(&printer);
  EXPECT_EQ(job.Canvas(), &printer.Canvas());
  EXPECT_EQ(job.Handle(), &printer.Handle());
  EXPECT_EQ(job.PageWidth(), printer.PageWidth());
  EXPECT_EQ(job.PageHeight(), printer.PageHeight());
  EXPECT_GT(job.PageWidth(), 0);
  // The physical sheet includes the unprintable margins, so it is taller than the printable page.
  EXPECT_GT(GetDeviceCaps(job.Handle(), TDeviceCap::PhysicalHeight), job.PageHeight());

  // Clears any output of an earlier job, so that the pages counted below come from this one.
  std::remove(Server->OutputOf(kPaperPrinter).c_str());
  job.SetTitle("Invoice 42");
  job.BeginDoc();
  for (int page = 0; page < 3; ++page) {
    // BeginDoc has already opened the first page, so two NewPage calls make three pages.
    if (page > 0) job.NewPage();
    TDeviceContext& context = *job.Handle();
    context.BeginPath();
    context.MoveToEx(0, 0);
    context.LineTo(100 * (page + 1), 100);
    context.EndPath();
    context.StrokePath();
  }
  job.EndDoc();
  EXPECT_EQ(printer.Title, "Invoice 42");

  test::TTempDir folder;
  test::WriteFileBytes(folder.File("job.pdf"), Server->WaitForOutput(kPaperPrinter));
  const std::string info = test::RunCommand("pdfinfo " + test::ShellQuote(folder.File("job.pdf")) + " 2>&1").Output;
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
}

TEST_F(PVXPrinterJobTest, ListsPrinterNamesAfterWhatTheListHolds) {
  TParvixStringList list;
  list.Add("already there");
  ListPrinters(list);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get(0), "already there");
  EXPECT_EQ(list.Get(1), kRawPrinter);
  EXPECT_EQ(list.Get(2), kPaperPrinter);
  // Compared case-insensitively, as the engine interface looks a name up.
  EXPECT_EQ(list.IndexOf("office_laser"), 2);

  // With no server behind the socket, listing must add nothing; the real socket is set again
  // before the check.
  cupsSetServer("/nonexistent/cups.sock");
  TParvixStringList none;
  ListPrinters(none);
  cupsSetServer(Server->Socket().c_str());
  EXPECT_EQ(none.Count(), 0);
}

}  // namespace
}  // namespace pvx
