// The program entry of the workbench: title and icon from the files beside the program, then the main
// window until it closes. The command line is not read.
#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>

#include "platform/clipboard/qt/qt_clipboard.h"
#include "platform/os/user_folders.h"
#include "workbench/app/application_title.h"
#include "workbench/app/form_main.h"
#include "workbench/app/global_vars.h"
#include "workbench/util/util_funcs.h"

namespace {

int MissingFile(const std::string& path) {
  QMessageBox::critical(nullptr, QString(), QString("Cannot open file \"%1\".").arg(QString::fromStdString(path)));
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  pvx::IgnoreFileSizeSignal();
  QApplication application(argc, argv);
  // Pictures reach the clipboard, and learn the screen's colour depth, through the application.
  pvx::UseQtClipboard();
  const std::string configFileName = pvx::GetConfigFileName();
  const std::optional<pvx::TMemIniFile> config = pvx::ReadConfigFile(configFileName);
  if (!config) return MissingFile(configFileName);
  pvx::SetApplicationTitle(pvx::ConfigText(config->ReadString(pvx::kConfigSection, "APPName", "")));

  const std::string iconFileName = pvx::ExecutableFolder() + "icon.ico";
  QImageReader icon(QString::fromStdString(iconFileName));
  if (!icon.canRead()) return MissingFile(iconFileName);
  application.setWindowIcon(QIcon(QString::fromStdString(iconFileName)));

  pvx::TFormMain form(pvx::ExecutableFolder(), pvx::DesktopDialogs());
  if (form.Terminated()) return 0;
  form.show();
  return application.exec();
}
