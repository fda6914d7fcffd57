// How long Scan to PDF takes to import pictures and to save them as a PDF, through the window's own
// commands, their dialogs answered at once.
// Usage: scan_to_pdf_bench OUTPUT_FOLDER PICTURE... Prints "import: MS ms" and "Save PDF: MS ms".
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <string>

#include "bench/scripted_dialogs.h"
#include "platform/os/user_folders.h"
#include "workbench/app/application_title.h"
#include "workbench/app/form_main.h"
#include "workbench/app/ribbon.h"

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: scan_to_pdf_bench OUTPUT_FOLDER PICTURE...\n");
    return 2;
  }
  const std::string output = argv[1];
  QStringList pictures;
  for (int i = 2; i < argc; ++i) pictures << QString::fromLocal8Bit(argv[i]);
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  pvx::SetApplicationTitle("scan_to_pdf_bench");
  pvx::TFormMain form(pvx::ExecutableFolder() + "../workbench/app/", pvx::bench::ScriptedDialogs(QString()));
  form.show();
  form.Ribbon().SetActiveTab(pvx::RibbonTabScantoPDF);
  form.ChooseConversionFolder = [&output](QWidget*, const std::string&) { return std::optional<std::string>(output); };
  form.OpenImages = [&pictures](QWidget*) { return pictures; };
  QElapsedTimer took;
  took.start();
  form.ScanPage().dxBarLargeButtonAddClick();
  std::printf("import: %lld ms\n", static_cast<long long>(took.elapsed()));
  took.restart();
  form.ScanPage().dxBarLargeButtonSaveClick();
  std::printf("Save PDF: %lld ms\n", static_cast<long long>(took.elapsed()));
  return 0;
}
