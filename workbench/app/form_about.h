// The About dialog: title and version, rights notice, picture, home page and support address.
#pragma once

#include <QDialog>
#include <QImage>
#include <functional>

class QLabel;

namespace pvx {

class TLinkLabel;

class TFormAbout : public QDialog {
public:
  // picture is "leftlogo.bmp" of the program folder; shellOpen opens the links.
  TFormAbout(QWidget* owner, const QImage& picture, std::function<void(const QString&)> shellOpen);

  void labHomePageClick();
  void labSupportMailClick();

  // What the dialog shows, for those who watch it.
  QString AppNameText() const;
  QString RightsText() const;
  QString HomePageText() const;
  QString SupportMailText() const;

private:
  std::function<void(const QString&)> fShellOpen;
  QLabel* labAppName;
  QLabel* labRights;
  TLinkLabel* labHomePage;
  TLinkLabel* labSupportMail;
};

}  // namespace pvx
