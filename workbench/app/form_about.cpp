#include "workbench/app/form_about.h"

#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "workbench/app/application_title.h"
#include "workbench/app/global_vars.h"
#include "platform/ui/link_label.h"

namespace pvx {

namespace {

// The year goes first, the company second.
constexpr const char* kRightsNotice = "Copyright \u00A9 %1 %2. All rights reserved.";
constexpr const char* kWarning =
    "Warning: this computer program is protected by copyright law and international treaties. Unauthorized "
    "reproduction or distribution of this program, or any portion of it, may result in severe civil and "
    "criminal penalties, and will be prosecuted to the maximum extent possible under the law.";

QFrame* Bevel(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace

TFormAbout::TFormAbout(QWidget* owner, const QImage& picture, std::function<void(const QString&)> shellOpen)
    : QDialog(owner), fShellOpen(std::move(shellOpen)) {
  setWindowTitle("About " + ApplicationTitle());
  resize(441, 344);
  QFont font("Tahoma");
  font.setPointSize(8);
  setFont(font);

  auto* PanelLeft = new QFrame(this);
  PanelLeft->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* ImageLeft = new QLabel(PanelLeft);
  ImageLeft->setPixmap(QPixmap::fromImage(picture));
  auto* leftLayout = new QVBoxLayout(PanelLeft);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(ImageLeft);

  labAppName = new QLabel(ApplicationTitle() + " " + ConfigText(GlobalVars.Version), this);
  QFont bold = labAppName->font();
  bold.setBold(true);
  labAppName->setFont(bold);
  labRights = new QLabel(QString(kRightsNotice).arg(QDate::currentDate().year()).arg(ConfigText(GlobalVars.Company)),
                         this);
  auto* warning = new QLabel(kWarning, this);
  warning->setWordWrap(true);
  labHomePage = new TLinkLabel(ConfigText(GlobalVars.Homepage), this);
  labHomePage->OnClick = [this] { labHomePageClick(); };
  labSupportMail = new TLinkLabel(ConfigText(GlobalVars.SupportEMail), this);
  labSupportMail->OnClick = [this] { labSupportMailClick(); };
  auto* btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

  auto* right = new QVBoxLayout;
  right->addWidget(labAppName);
  right->addWidget(labRights);
  right->addWidget(Bevel(this));
  right->addWidget(warning);
  right->addWidget(Bevel(this));
  right->addWidget(labHomePage);
  right->addWidget(labSupportMail);
  right->addWidget(Bevel(this));
  right->addStretch(1);
  right->addWidget(btnOK, 0, Qt::AlignRight);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(PanelLeft, 0, Qt::AlignTop);
  layout->addLayout(right, 1);
}

void TFormAbout::labHomePageClick() { fShellOpen(labHomePage->text()); }

void TFormAbout::labSupportMailClick() { fShellOpen("mailto:" + labSupportMail->text()); }

QString TFormAbout::AppNameText() const { return labAppName->text(); }

QString TFormAbout::RightsText() const { return labRights->text(); }

QString TFormAbout::HomePageText() const { return labHomePage->text(); }

QString TFormAbout::SupportMailText() const { return labSupportMail->text(); }

}  // namespace pvx
