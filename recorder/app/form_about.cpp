/*
 * Builds the About box in its constructor and opens the home page or the support address when
 * their labels are clicked. The labels are filled once from the settings, while the click handlers
 * read the settings again, so both references must outlive the dialog.
 */
#include "recorder/app/form_about.h"

#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "platform/ui/link_label.h"
#include "recorder/app/settings_dialog.h"

namespace pvx::recorder {

namespace {

constexpr const char* kRightsNotice = "Copyright \u00A9 %1 Corvanta. All rights reserved.";
constexpr const char* kLegalWarning =
    "Warning: this computer program is protected by copyright law and international treaties. Unauthorized "
    "reproduction or distribution of this program, or any portion of it, may result in severe civil and "
    "criminal penalties, and will be prosecuted to the maximum extent possible under the law.";
// The length of "mailto:", which is cut from the front of the support address for display.
constexpr std::size_t kMailtoLength = 7;

}  // namespace

TfrmAbout::TfrmAbout(QWidget* owner, const TGlobalVars& vars, const TRecorderDialogs& dialogs,
                     const std::string& version)
    : QDialog(owner), fVars(vars), fDialogs(dialogs) {
  setWindowTitle("About");
  SetDesignFont(this);

  Imageicon = new QLabel(this);
  // Without an application icon, the style's volume symbol fills the place.
  const QIcon icon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_MediaVolume)
                                                         : QApplication::windowIcon();
  Imageicon->setPixmap(icon.pixmap(48, 48));
  labAppName = new QLabel(ApplicationCaption(), this);
  QFont bold = labAppName->font();
  bold.setBold(true);
  labAppName->setFont(bold);
  labAppVersion = new QLabel("v" + QString::fromStdString(version), this);
  // The year comes from the system clock each time the box is built.
  labRights = new QLabel(QString(kRightsNotice).arg(QDate::currentDate().year()), this);
  auto* warning = new QLabel(kLegalWarning, this);
  warning->setWordWrap(true);
  warning->setMinimumWidth(320);
  labWebsite = new TLinkLabel(QString::fromStdString(vars.HomePage), this);
  labWebsite->OnClick = [this] { labWebsiteClick(); };
  const std::string& mail = vars.SupportMail;
  // An address of seven characters or fewer shows as an empty label; the size check also keeps
  // substr from throwing on a string shorter than the cut.
  labSupportEmail = new TLinkLabel(QString::fromStdString(mail.size() > kMailtoLength ? mail.substr(kMailtoLength) : ""), this);
  labSupportEmail->OnClick = [this] { labSupportEmailClick(); };
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  // The version stands 10 pixels after the name.
  auto* title = new QHBoxLayout;
  title->setSpacing(10);
  title->addWidget(labAppName);
  title->addWidget(labAppVersion);
  title->addStretch(1);
  auto* layout = new QGridLayout(this);
  // The icon spans the four rows of text beside it, so the warning below can use the full width.
  layout->addWidget(Imageicon, 0, 0, 4, 1, Qt::AlignTop);
  layout->addLayout(title, 0, 1);
  layout->addWidget(labRights, 1, 1);
  layout->addWidget(labWebsite, 2, 1);
  layout->addWidget(labSupportEmail, 3, 1);
  layout->addWidget(warning, 4, 0, 1, 2);
  layout->addWidget(ok, 5, 1, Qt::AlignRight);
}

void TfrmAbout::labWebsiteClick() { ShellOpenOrWarn(fDialogs, this, QString::fromStdString(fVars.HomePage)); }

// This passes the whole SupportMail value, including the seven characters the label leaves out.
void TfrmAbout::labSupportEmailClick() { ShellOpenOrWarn(fDialogs, this, QString::fromStdString(fVars.SupportMail)); }

}  // namespace pvx::recorder
