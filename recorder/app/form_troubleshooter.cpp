/*
 * Builds a fixed-size help dialog with a topic list on the left and a stack of pages on the right,
 * where the clicked row number is used directly as the page index. The constructor creates the
 * widgets and the handlers; texts and states that depend on the global variables are filled in by
 * FormShow on each show event. Links open a page through ShellOpenOrWarn, and the check box writes
 * straight into the shared variables.
 */
#include "recorder/app/form_troubleshooter.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/ui/link_label.h"
#include "recorder/app/settings_dialog.h"

namespace pvx::recorder {

namespace {

// The order is that of the pages added in the constructor: row 2 opens page 2. A topic inserted
// here needs its page at the same position, and kStreamingAudio may have to move with it.
constexpr const char* kTopics[] = {"   Windows Vista/7", "   Sigmatel Audio", "   Streaming Audio",
                                   "   Recording Quality"};
constexpr int kStreamingAudio = 2;
constexpr int kItemHeight = 25;
constexpr int kGroupWidth = 321;

constexpr const char* kVistaText =
    "By default, Microsoft has restricted some recording capabilities in Windows Vista/7. The ability to record "
    "from the sound card will be dependent on your system's sound card and driver. It is important to make sure "
    "that you have the latest drivers installed for your sound card. Install the latest drivers before "
    "proceeding with these steps.";
constexpr const char* kSigmatelText =
    "In some cases Sigmatel Audio card may not support the \"Stereo Mix\" input and will not allows you to "
    "record streaming audio. For example, Dell's sigmatel driver does not support this feature. But you can use "
    "audio drivers from other vendors.";
// The line breaks are carriage return plus line feed; NewText turns them into the plain line feeds
// that the label shows.
constexpr const char* kStreamingText =
    "In order to record streaming audio you need to select the \"Stereo Mix\" input from the \"Device Mixer\". "
    "In some cases this input also may be called as \"What U Hear\", \"Stereo Out\" and \"Wave\".\r\n\r\n"
    "Under Windows Vista the \"Stereo Mix\" input may be disabled by default. Please read the \"Windows Vista\" "
    "topic.\r\n\r\n"
    "For Sigmatel audio cards \"Stereo Mix\" input may be disabled in drive. Please read the \"Sigmatel Audio\" "
    "topic.";
constexpr const char* kQualityText =
    "In most cases recording quality depends from recording level and compression option. \r\n\r\n"
    "Before recording please adjust recording level to ~70% by VU-meters to avoid distortions.";

// A page with its description group, whose labels stand one below the other from its top. The group keeps
// its designed size, so a topic longer than the desktop's font lets it hold scrolls instead of being cut.
QWidget* NewDescription(QStackedWidget* pages) {
  auto* page = new QWidget;
  // The stack owns the page and numbers it by the order of these calls, so the first call makes
  // page 0.
  pages->addWidget(page);
  auto* group = new QGroupBox("   Description   ", page);
  // The group ends at 22 + 227 = 249, above the OK button, which starts at 264.
  group->setGeometry(0, 22, kGroupWidth, 227);
  auto* scroll = new QScrollArea(group);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content takes the width of the viewport, which makes the word-wrapped labels break at the
  // group's edge. Since the horizontal bar is off, a part that sticks out to the right could not
  // be scrolled to.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  scroll->viewport()->setAutoFillBackground(false);
  auto* frame = new QVBoxLayout(group);
  frame->setContentsMargins(10, 2, 4, 4);
  frame->addWidget(scroll);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 6, 0);
  layout->setSpacing(3);
  // The stretch takes the spare height and keeps the labels at the top. It has to stay the last
  // item, because Add counts on it.
  layout->addStretch(1);
  return content;
}

// Adds a label above the description's closing stretch.
template <class TLabel>
TLabel* Add(QWidget* description, TLabel* label) {
  // The cast is unchecked, so the description must come from NewDescription. With just the stretch
  // in the layout the count is 1 and the label goes to position 0; the next one finds a count of 2
  // and goes to 1, below the first.
  auto* layout = static_cast<QVBoxLayout*>(description->layout());
  layout->insertWidget(layout->count() - 1, label);
  return label;
}

QLabel* NewText(QWidget* description, const char* text) {
  auto* label = new QLabel(QString(text).replace("\r\n", "\n"), description);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return Add(description, label);
}

// Links wrap as the texts do: a link wider than the group would widen the page past its right edge.
TLinkLabel* NewLink(QWidget* description, const QString& text) {
  auto* link = new TLinkLabel(text, description);
  link->setWordWrap(true);
  return Add(description, link);
}

}  // namespace

TTroubleshooterForm::TTroubleshooterForm(QWidget* owner, TGlobalVars& vars, const TRecorderDialogs& dialogs)
    : QDialog(owner), fVars(vars), fDialogs(dialogs) {
  setWindowTitle("Troubleshooter");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  SetDesignFont(this);
  setFixedSize(481, 298);

  LabelTitle = new QLabel("Troubleshooter catalog:", this);
  LabelTitle->move(8, 8);
  ListBoxLeft = new QListWidget(this);
  ListBoxLeft->setGeometry(8, 32, 129, 224);
  // Each item enters the list through its parent argument. The width of 0 in the size hint is
  // harmless, as the rows are meant to fix just their height.
  for (const char* topic : kTopics) {
    auto* item = new QListWidgetItem(topic, ListBoxLeft);
    item->setSizeHint(QSize(0, kItemHeight));
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  // itemClicked comes from the mouse and not from setCurrentRow, which is why FormShow has to
  // switch the page itself.
  connect(ListBoxLeft, &QListWidget::itemClicked, this, [this] { ListBoxLeftClick(); });

  PageControlMain = new QStackedWidget(this);
  PageControlMain->setGeometry(144, 0, 329, 281);
  // The four NewDescription calls must follow the order of kTopics: Vista 0, Sigmatel 1, streaming
  // 2, quality 3.
  QWidget* vista = NewDescription(PageControlMain);
  lab1 = NewText(vista, kVistaText);
  lab2 = NewLink(vista, "See: How to change the audio source in Vista/Win7");
  QWidget* sigmatel = NewDescription(PageControlMain);
  lab3 = NewText(sigmatel, kSigmatelText);
  lab4 = NewLink(sigmatel, "Read more...");
  lab4->hide();
  QWidget* streaming = NewDescription(PageControlMain);
  lab5 = NewText(streaming, kStreamingText);
  lab6 = NewText(streaming, "");
  lab7 = NewLink(streaming, "See: Recording Tutorials");
  QWidget* quality = NewDescription(PageControlMain);
  lab8 = NewText(quality, kQualityText);
  lab9 = NewLink(quality, "");
  // The callbacks capture this; the links sit on pages inside the dialog and are destroyed with
  // it, so they don't outlive it.
  lab2->OnClick = [this] { lab2Click(); };
  lab4->OnClick = [this] { lab4Click(); };
  lab7->OnClick = [this] { lab7Click(); };
  lab9->OnClick = [this] { lab9Click(); };

  ButtonOK = new QPushButton("&OK", this);
  ButtonOK->setGeometry(379, 264, 89, 25);
  ButtonOK->setDefault(true);
  // The page stack reaches down to 281 and across the button's area, so the button has to lie
  // above it to be seen and clicked.
  ButtonOK->raise();
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
  CheckBoxshowagain = new QCheckBox("Don't show again", this);
  CheckBoxshowagain->setGeometry(9, 268, 129, 17);
  // clicked is not emitted by setChecked, so loading the box in FormShow doesn't write the
  // variable back.
  connect(CheckBoxshowagain, &QCheckBox::clicked, this, [this] { CheckBoxshowagainClick(); });
}

void TTroubleshooterForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Sets the dialog back to the streaming topic on each show event, whatever topic was open before,
// and reads the variables anew, so a changed EditorName appears the next time.
void TTroubleshooterForm::FormShow() {
  ListBoxLeft->setCurrentRow(kStreamingAudio);
  PageControlMain->setCurrentIndex(kStreamingAudio);
  PageControlMain->currentWidget()->setFocus();
  // The box has the opposite sense of the variable: ShowTroubleshooter true leaves it unchecked.
  CheckBoxshowagain->setChecked(!fVars.ShowTroubleshooter);
  lab6->setText(QString::fromStdString("You can also use " + fVars.EditorName + " to Record and Edit streaming audio."));
  lab9->setText("See: Recording Tutorials");
}

void TTroubleshooterForm::ListBoxLeftClick() {
  const int row = ListBoxLeft->currentRow();
  // currentRow is -1 when the list has no current item; the page then stays as it is.
  if (row < 0) return;
  PageControlMain->setCurrentIndex(row);
  PageControlMain->currentWidget()->setFocus();
}

void TTroubleshooterForm::lab2Click() { ShellOpenOrWarn(fDialogs, this, QString::fromStdString(fVars.VistaHelpPage)); }

void TTroubleshooterForm::lab4Click() {}

// The file name is appended as it stands, so HomePage has to end with a slash.
void TTroubleshooterForm::lab7Click() { ShellOpenOrWarn(fDialogs, this, QString::fromStdString(fVars.HomePage + "Tutorials_Recording.html")); }

void TTroubleshooterForm::lab9Click() { lab7Click(); }

// Takes effect at the click, however the dialog is closed afterwards. It changes the variable in
// memory and writes no file here.
void TTroubleshooterForm::CheckBoxshowagainClick() { fVars.ShowTroubleshooter = !CheckBoxshowagain->isChecked(); }

}  // namespace pvx::recorder
