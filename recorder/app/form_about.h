// The About box: the program's name and version, the rights notice, the home page and the support address.
#pragma once

#include <QDialog>
#include <string>

#include "recorder/app/global_vars.h"
#include "recorder/app/recorder_dialogs.h"

class QLabel;

namespace pvx {
class TLinkLabel;
}

namespace pvx::recorder {

class TfrmAbout : public QDialog {
public:
  // version is the "Version" of the version file.
  TfrmAbout(QWidget* owner, const TGlobalVars& vars, const TRecorderDialogs& dialogs, const std::string& version);

  void labWebsiteClick();
  void labSupportEmailClick();

  QLabel* labAppName;
  QLabel* labAppVersion;
  QLabel* labRights;
  TLinkLabel* labWebsite;
  TLinkLabel* labSupportEmail;
  QLabel* Imageicon;

private:
  const TGlobalVars& fVars;
  const TRecorderDialogs& fDialogs;
};

}  // namespace pvx::recorder
