// The window's controls, their places and looks, and the action table with its shortcuts and menus.
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

#include "recorder/app/form_main.h"
#include "recorder/app/global_vars.h"
#include "recorder/app/level_gauge.h"

namespace pvx::recorder {

namespace {

// Builds the recorder window's contents at fixed pixel places and the commands that its buttons,
// menus and shortcuts run. CreateActions has to run before CreateControls, which copies tool tips
// from the actions and hands three of them to the playback buttons. A click on a skin button goes
// to SkinButtonMouseUp with the button's name, while shortcuts, menu entries and the playback
// buttons trigger an action that calls its method directly. The controls and actions are children
// of the window or of its panels, so Qt deletes them with it and the members only point at them.
// GlobalVars must already hold the full height and the editor's name when these two methods run.
constexpr int kWidth = 560;
// The last row of buttons ends at 196 + 30 = 226, which leaves 15 pixels of margin. The title, the
// close button and the bottom area are placed relative to this value, so they move together when
// it changes.
constexpr int kBottomTop = 241;  // the compact height: everything above shows without the bottom area

// The skinned look: a dark body, a lit display and green level bars. A rule for one control names the
// same ancestors as the general rule it overrides, so it is the more specific one and wins.
// Every rule is held to the window's own controls (its direct children and what the bottom area holds), so
// message boxes and dialogs the window owns keep the desktop's look and stay readable.
constexpr char kStyle[] = R"(
QWidget#FormMain { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3a3f47, stop:1 #23262b); }
QWidget#Display { background: #0c1a14; border: 2px solid #56606c; border-radius: 6px; }
QWidget#Display QLabel { color: #7dfc9c; background: transparent; }
QWidget#Display QLabel#LabelHigh, QWidget#Display QLabel#LabelSuspended { color: #ff5a4a; font-weight: bold; }
QLabel#LabelTime { font-size: 34px; font-weight: bold; }
QLabel#LabelPanel1 { color: #e8ecf0; font-weight: bold; }
QLabel#LabelPanel2 { color: #101214; font-weight: bold; }
QWidget#FormMain > QLabel, QWidget#BottomArea QLabel { color: #d8dde3; }
QWidget#FormMain > QPushButton, QWidget#BottomArea QPushButton {
  color: #f0f2f4; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5b636e, stop:1 #3c424a);
  border: 1px solid #1c1f23; border-radius: 5px; padding: 4px 8px; }
QWidget#FormMain > QPushButton:hover, QWidget#BottomArea QPushButton:hover { background: #6a7480; }
QWidget#FormMain > QPushButton:checked, QWidget#BottomArea QPushButton:checked { background: #2e7d4f; }
QWidget#FormMain > QPushButton:disabled, QWidget#BottomArea QPushButton:disabled { color: #8a9099; }
QWidget#BottomArea, QWidget#PanelFileList, QWidget#PanelMixer { background: #2b2f35; }
QWidget#BottomArea QTreeWidget { background: #f4f6f8; color: #111; }
)";

// The record button's red dot.
QIcon RecordIcon() {
  // A QPixmap needs the application object to exist, so this can't run from a static initializer.
  QPixmap dot(20, 20);
  // A new pixmap holds undefined pixels; without this fill, the corners around the dot could show
  // garbage.
  dot.fill(Qt::transparent);
  QPainter painter(&dot);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(220, 40, 40));
  painter.setPen(QColor(120, 10, 10));
  // The circle spans 2 to 18 of the 20 pixels, so the outline and its smoothed edge aren't cut off
  // at the border.
  painter.drawEllipse(2, 2, 16, 16);
  return QIcon(dot);
}

// A track bar that tells when the mouse takes and releases it.
class TTrackBar : public QSlider {
public:
  // Both callbacks may be empty. The window passes lambdas that hold its own pointer, which stays
  // valid because the slider is a descendant of the window.
  TTrackBar(Qt::Orientation orientation, QWidget* parent, std::function<void()> down, std::function<void()> up)
      : QSlider(orientation, parent), fDown(std::move(down)), fUp(std::move(up)) {}

protected:
  // The callback comes before the base class, which may already move the slider on the press. A
  // click in the groove that steps from 30 to 40 therefore finds the drag noted before the value
  // changes. The press counts anywhere on the control, not just on the handle.
  void mousePressEvent(QMouseEvent* event) override {
    if (fDown) fDown();
    QSlider::mousePressEvent(event);
  }
  // The order is the reverse of the press: the base class finishes the drag first, so the callback
  // reads the slider's final value. Keyboard and wheel moves reach neither callback.
  void mouseReleaseEvent(QMouseEvent* event) override {
    QSlider::mouseReleaseEvent(event);
    if (fUp) fUp();
  }

private:
  std::function<void()> fDown;
  std::function<void()> fUp;
};

// The name is more than a label for debugging: the style sheet picks out single labels by it, such
// as LabelTime and LabelHigh. The place is relative to the parent, which also owns the label, so
// callers that never change the text can drop the result.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(place);
  return label;
}

TLevelGauge* MakeGauge(QWidget* parent, const char* name, QRect place) {
  auto* gauge = new TLevelGauge(parent);
  gauge->setObjectName(name);
  // Left and right share one range, so equal levels read the same on both; 16256 is the middle of
  // the scale.
  gauge->setRange(0, 32512);
  gauge->setGeometry(place);
  return gauge;
}

}  // namespace

void TFormMain::CreateControls() {
  // Rules in the style sheet start from this name. With another name, the window would lose its
  // background and its direct children their colours and button look.
  setObjectName("FormMain");
  setStyleSheet(kStyle);
  // A subclass of QWidget doesn't paint a style sheet background by itself; this attribute makes
  // Qt draw it.
  setAttribute(Qt::WA_StyledBackground);

  // The display: status, elapsed time, the too-loud warning and the recording format.
  auto* display = new QWidget(this);
  display->setObjectName("Display");
  // With this the plain container draws its border and rounded corners as well as its background.
  display->setAttribute(Qt::WA_StyledBackground);
  display->setGeometry(10, 10, 410, 124);
  LabelStaus = MakeLabel(display, "LabelStaus", QString(), {14, 8, 200, 20});
  LabelHigh = MakeLabel(display, "LabelHigh", "Volume is too high!", {250, 8, 150, 20});
  LabelHigh->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // A child hidden explicitly stays hidden when the window is first shown; otherwise the warning
  // would appear along with its parent.
  LabelHigh->hide();
  LabelTime = MakeLabel(display, "LabelTime", "0:00:00", {14, 32, 382, 56});
  LabelTime->setAlignment(Qt::AlignCenter);
  LabelFormat = MakeLabel(display, "LabelFormat", QString(), {14, 94, 382, 20});
  // It takes exactly the rectangle of LabelFormat, so the two texts would overlap if both were
  // visible. It starts hidden, which leaves the format in view.
  LabelSuspended =
      MakeLabel(display, "LabelSuspended", "The device is suspended: nothing is being recorded.", {14, 94, 382, 20});
  LabelSuspended->hide();

  // The level gauges, left and right.
  spSkinGaugeLeft = MakeGauge(this, "spSkinGaugeLeft", {446, 12, 34, 104});
  spSkinGaugeRight = MakeGauge(this, "spSkinGaugeRight", {500, 12, 34, 104});
  MakeLabel(this, "LabelLeft", "L", {458, 116, 12, 18});
  MakeLabel(this, "LabelRight", "R", {512, 116, 12, 18});

  // The skin buttons report their names; the window decides what each one does.
  const auto skinButton = [this](const char* name, const QString& caption, QRect place, const QIcon& icon = {}) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setGeometry(place);
    button->setIcon(icon);
    // The buttons are direct children of the window, so their geometry is already in window
    // coordinates. QRect counts the bottom as the last row inside: Infobutton at 476, 196 with
    // height 30 reports 476, 225. The clicked signal also comes from the keyboard, which is why
    // the position is taken from the button and not from the mouse.
    connect(button, &QPushButton::clicked, this,
            [this, button] { SkinButtonMouseUp(button->objectName(), button->geometry().bottomLeft()); });
    return button;
  };
  QStyle& style = *this->style();
  // The tool tip is copied once, so a later change to the action's hint doesn't reach the button.
  // The same holds for the other skin buttons.
  skinButton("Recordbutton", "Record", {10, 146, 100, 40}, RecordIcon())->setToolTip(ActionRecord->toolTip());
  skinButton("Pausebutton", "Pause", {116, 146, 100, 40}, style.standardIcon(QStyle::SP_MediaPause))
      ->setToolTip(ActionRecordPause->toolTip());
  skinButton("Stopbutton", "Stop", {222, 146, 100, 40}, style.standardIcon(QStyle::SP_MediaStop))
      ->setToolTip(ActionRecordStop->toolTip());
  skinButton("Optionsbutton", "Options", {340, 146, 100, 40})->setToolTip(ActionOptions->toolTip());
  skinButton("Schedulebutton", "Schedule", {446, 146, 104, 40})->setToolTip(ActionSchedule->toolTip());
  ShowFileListbutton = skinButton("ShowFileListbutton", "Files", {10, 196, 80, 30});
  ShowFileListbutton->setToolTip(ActionShowFileList->toolTip());
  ShowMixerbutton = skinButton("ShowMixerbutton", "Mixer", {96, 196, 80, 30});
  ShowMixerbutton->setToolTip(ActionShowMixer->toolTip());
  // A checkable button flips its own state before clicked is sent, and nothing here makes the two
  // exclusive. The code that switches the page has to set both, or the green mark can disagree
  // with the page shown.
  for (QPushButton* page : {ShowFileListbutton, ShowMixerbutton}) page->setCheckable(true);
  skinButton("ShowHidebutton", "More/Less", {182, 196, 96, 30})->setToolTip(ActionShowHideBottom->toolTip());
  skinButton("EditAudiobutton", QString(), {284, 196, 40, 30}, style.standardIcon(QStyle::SP_FileDialogContentsView))
      ->setToolTip(ActionEditAudioFiles->toolTip());
  skinButton("Infobutton", "Help", {476, 196, 74, 30}, style.standardIcon(QStyle::SP_MessageBoxInformation));

  // The bottom area's title, drawn twice for a shadow, and its close button.
  LabelPanel2 = MakeLabel(this, "LabelPanel2", QString(), {13, kBottomTop + 5, 300, 20});
  LabelPanel1 = MakeLabel(this, "LabelPanel1", QString(), {12, kBottomTop + 4, 300, 20});
  // Left edge 560 - 34 = 526 plus width 24 ends at 550, which keeps the 10 pixel margin of the
  // rows above.
  skinButton("devclosebutton", "x", {kWidth - 34, kBottomTop + 2, 24, 22})->setToolTip(ActionShowHideBottom->toolTip());

  BottomArea = new QStackedWidget(this);
  BottomArea->setObjectName("BottomArea");
  // The area starts at 241 + 28 = 269 and takes the rest of the full height. The lowest controls
  // inside, the playback buttons, end at 166 + 28 = 194, so a FullHeight below 463 would cut them
  // off.
  BottomArea->setGeometry(0, kBottomTop + 28, kWidth, GlobalVars.FullHeight - kBottomTop - 28);

  PanelFileList = new QWidget(BottomArea);
  PanelFileList->setObjectName("PanelFileList");
  ListViewFiles = new QTreeWidget(PanelFileList);
  ListViewFiles->setObjectName("ListViewFiles");
  ListViewFiles->setGeometry(10, 0, kWidth - 20, 160);
  ListViewFiles->setRootIsDecorated(false);
  ListViewFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListViewFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Rows can't be renamed in place, which leaves the double click free to start playback.
  ListViewFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A long path keeps its file name in view.
  ListViewFiles->setTextElideMode(Qt::ElideMiddle);
  // This also creates the four columns. It has to come before the resize modes below, which need
  // their sections to exist.
  ListViewFiles->setHeaderLabels({"File", "Time", "Duration", "Size"});
  // The time, duration and size take what their texts need and the file name the rest, so that every
  // column shows whole in the list's width, whatever the desktop's font.
  QHeaderView* header = ListViewFiles->header();
  // A tree's header stretches its last column by default, which would give the spare width to Size
  // instead of File.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  // Column 0 is skipped for the resize mode so that it keeps Stretch. The alignment applies to the
  // header captions, with Time and Duration centred; the rows set their own.
  for (int column = 0; column < 4; ++column) {
    if (column > 0) header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    ListViewFiles->headerItem()->setTextAlignment(column, column == 1 || column == 2 ? Qt::AlignCenter : Qt::AlignLeft);
  }
  ListViewFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area reports this position relative to its viewport, so mapping it from the list
  // itself would be off by the header's height. The menu pointer is read at the click, not when
  // connecting.
  connect(ListViewFiles, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenuListview->popup(ListViewFiles->viewport()->mapToGlobal(at)); });
  // A double click with Ctrl held can leave the row deselected, so the selection is checked before
  // playing.
  connect(ListViewFiles, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (!ListViewFiles->selectedItems().isEmpty()) ActionPlayExecute();
  });
  const auto playButton = [this](QAction* action, int left) {
    auto* button = new QToolButton(PanelFileList);
    // The default action gives the button its icon, tool tip, enabled state and click handling, so
    // no separate connection is needed and the button follows the action's changes.
    button->setDefaultAction(action);
    button->setGeometry(left, 166, 32, 28);
  };
  playButton(ActionPlay, 10);
  playButton(ActionPlayPause, 46);
  playButton(ActionPlayStop, 82);
  // TTrackBar replaces a plain slider here because the window has to know when the user holds it,
  // so that playback progress and a drag can be told apart.
  SliderPlay = new TTrackBar(Qt::Horizontal, PanelFileList, [this] { SliderPlayMouseDown(); },
                             [this] { SliderPlayMouseUp(); });
  SliderPlay->setObjectName("SliderPlay");
  SliderPlay->setRange(0, 100);
  SliderPlay->setGeometry(126, 168, kWidth - 136, 24);
  // The first page added becomes the current one, so the recordings list is page 0 and shows until
  // something selects the mixer.
  BottomArea->addWidget(PanelFileList);

  PanelMixer = new QWidget(BottomArea);
  PanelMixer->setObjectName("PanelMixer");
  MakeLabel(PanelMixer, "LabelDevice", "Device:", {10, 6, 80, 24});
  ComboBoxDevice = new QComboBox(PanelMixer);
  ComboBoxDevice->setObjectName("ComboBoxDevice");
  ComboBoxDevice->setGeometry(100, 6, 440, 26);
  // The activated signal comes from a choice by the user, not from code that fills the list or
  // sets its index, so refreshing the devices doesn't count as choosing one. It also comes when
  // the same entry is picked again. ComboBoxMixer works the same way.
  connect(ComboBoxDevice, &QComboBox::activated, this, [this] { ComboBoxDeviceChange(); });
  MakeLabel(PanelMixer, "LabelLine", "Line:", {10, 40, 80, 24});
  ComboBoxMixer = new QComboBox(PanelMixer);
  ComboBoxMixer->setObjectName("ComboBoxMixer");
  ComboBoxMixer->setGeometry(100, 40, 440, 26);
  connect(ComboBoxMixer, &QComboBox::activated, this, [this] { ComboBoxMixerChange(); });
  MakeLabel(PanelMixer, "LabelGain", "Gain (%):", {10, 80, 80, 24});
  tbGain = new QSlider(Qt::Horizontal, PanelMixer);
  tbGain->setObjectName("tbGain");
  tbGain->setRange(0, 65535);
  tbGain->setGeometry(100, 80, 380, 24);
  // Unlike activated, valueChanged is also sent when code moves the slider, so setting the gain
  // from the program runs tbGainChange too unless signals are blocked.
  connect(tbGain, &QSlider::valueChanged, this, [this] { tbGainChange(); });
  LabelCurrent = MakeLabel(PanelMixer, "LabelCurrent", QString(), {490, 80, 50, 24});
  MakeLabel(PanelMixer, "LabelBalance", "Balance:", {10, 114, 80, 24});
  tbBalance = new QSlider(Qt::Horizontal, PanelMixer);
  tbBalance->setObjectName("tbBalance");
  tbBalance->setRange(0, 100);
  // The middle of 0 to 100 is set before the connection below. After it, tbBalanceChange would run
  // during construction, while LabelCurrent2 is still null.
  tbBalance->setValue(50);
  tbBalance->setGeometry(100, 114, 380, 24);
  connect(tbBalance, &QSlider::valueChanged, this, [this] { tbBalanceChange(); });
  LabelCurrent2 = MakeLabel(PanelMixer, "LabelCurrent2", QString(), {490, 114, 50, 24});
  // Where the device is shown, a word on a device chosen before that is not there.
  LabelDeviceNote = MakeLabel(PanelMixer, "LabelDeviceNote", QString(), {10, 148, 420, 40});
  LabelDeviceNote->setWordWrap(true);
  // The note ends at 10 + 420 = 430, short of the Advanced button at 440, and wraps within its 40
  // pixels when there is something to say.
  LabelDeviceNote->hide();
  auto* advanced = new QPushButton("Advanced", PanelMixer);
  advanced->setObjectName("Advancedbutton");
  advanced->setGeometry(440, 152, 100, 30);
  connect(advanced, &QPushButton::clicked, this, [this] { ShowAdvancedDialog(); });
  BottomArea->addWidget(PanelMixer);
}

// Creates each command once, then shares the same QAction objects among menus and playback
// buttons, so enabling or disabling an action shows in all of them.
void TFormMain::CreateActions() {
  // An empty shortcut means no key. With an empty hint, Qt uses the caption without its "&" as the
  // tool tip.
  const auto makeAction = [this](const char* name, const QString& caption, const QString& hint,
                                 const QKeySequence& shortcut, void (TFormMain::*execute)()) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    // A key may be given to one action only: when two in the same window claim it, Qt finds it
    // ambiguous and triggers neither.
    action->setShortcut(shortcut);
    // The key works wherever the focus is in this window, not just in the list, so Delete and
    // Ctrl+C act on the list's files even while a button has the focus.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, execute);
    // Having the window as parent isn't enough for a shortcut to work; the action must also be
    // added to a widget. Ctrl+P, Ctrl+O and Ctrl+A depend on this, since their actions are in
    // neither menu below.
    addAction(action);
    return action;
  };
  // The "&" marks the menu's access key, so the hint, where it would show as a plain character, is
  // built without it.
  const QString editCaption = QString("&Edit current file in %1").arg(QString::fromStdString(GlobalVars.EditorName));
  const QString editHint = QString("Edit current file in %1.").arg(QString::fromStdString(GlobalVars.EditorName));
  ActionShowMixer = makeAction("ActionShowMixer", "Mixer", "Show mixer window.", {}, &TFormMain::ShowMixerPanel);
  ActionShowFileList =
      makeAction("ActionShowFileList", "Files", "Show file list window.", {}, &TFormMain::ShowFileListPanel);
  ActionShowHideBottom = makeAction("ActionShowHideBottom", "More/Less", "Less/More options.", {},
                                    &TFormMain::ActionShowHideBottomExecute);
  ActionEditAudioFiles = makeAction("ActionEditAudioFiles", editCaption, editHint, QKeySequence("Ctrl+E"),
                                    &TFormMain::ActionEditAudioFilesExecute);
  ActionPlay = makeAction("ActionPlay", "Play", "Play the current file. ", QKeySequence("Ctrl+P"),
                          &TFormMain::ActionPlayExecute);
  ActionPlayPause = makeAction("ActionPlayPause", "Pause", "Pause playback.", {}, &TFormMain::ActionPlayPauseExecute);
  ActionPlayStop = makeAction("ActionPlayStop", "Stop", "Stop playback.", {}, &TFormMain::ActionPlayStopExecute);
  ActionRecord = makeAction("ActionRecord", "Record", "Start recording.", {}, &TFormMain::ActionRecordExecute);
  ActionRecordPause =
      makeAction("ActionRecordPause", "Pause", "Pause recording.", {}, &TFormMain::ActionRecordPauseExecute);
  ActionRecordStop = makeAction("ActionRecordStop", "Stop", "Stop recording.", {}, &TFormMain::ActionRecordStopExecute);
  ActionOptions = makeAction("ActionOptions", "&Options", "Adjust settings and options.", QKeySequence("Ctrl+O"),
                             &TFormMain::ActionOptionsExecute);
  // Ctrl+O belongs to the Options action, which comes first.
  ActionListAddFiles = makeAction("ActionListAddFiles", "&Add files to the list...", "Add file(s) to the list.", {},
                                  &TFormMain::ActionListAddFilesExecute);
  ActionListCopy = makeAction("ActionListCopy", "Copy &current file(s) to...", "Copy current file(s) to...",
                              QKeySequence("Ctrl+C"), &TFormMain::ActionListCopyExecute);
  ActionListDel = makeAction("ActionListDel", "&Delete current file(s)", "Delete current file(s).",
                             QKeySequence(Qt::Key_Delete), &TFormMain::ActionListDelExecute);
  ActionSchedule = makeAction("ActionSchedule", "&Schedule", "Adjust schedule recording settings.",
                              QKeySequence("Ctrl+S"), &TFormMain::ActionScheduleExecute);
  ActionProductPage = makeAction("ActionProductPage", "View the &Product Page", "Product page.", {},
                                 &TFormMain::ActionProductPageExecute);
  ActionWindowsMixer = makeAction("ActionWindowsMixer", "&Windows Mixer...", "Windows mixer.", {},
                                  &TFormMain::ActionWindowsMixerExecute);
  ActionAbout = makeAction("ActionAbout", "&About...", "Display program information including version number.",
                           QKeySequence("Ctrl+F1"), &TFormMain::ActionAboutExecute);
  ActionTroubleshooter =
      makeAction("ActionTroubleshooter", "Troubleshooter...", {}, {}, &TFormMain::ActionTroubleshooterExecute);
  // It has no caption because it appears in no menu or button here; it exists for its shortcut.
  ActionSelectAllFiles =
      makeAction("ActionSelectAllFiles", {}, {}, QKeySequence("Ctrl+A"), &TFormMain::ActionSelectAllFilesExecute);
  ActionViewWelcome =
      makeAction("ActionViewWelcome", "View the &Help Page", {}, {}, &TFormMain::ActionViewWelcomeExecute);
  ActionOpenFolder = makeAction("ActionOpenFolder", "Open the &folder where the file is stored", {}, {},
                                &TFormMain::ActionOpenFolderExecute);
  // The playback buttons take these icons from their default actions and would otherwise show the
  // captions as text in 32 pixels.
  ActionPlay->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  ActionPlayPause->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
  ActionPlayStop->setIcon(style()->standardIcon(QStyle::SP_MediaStop));

  // The window owns the menus, and a menu doesn't take ownership of actions added to it, so an
  // action can sit in several places.
  PopupMenuHelp = new QMenu(this);
  PopupMenuHelp->addActions({ActionViewWelcome, ActionProductPage});
  PopupMenuHelp->addSeparator();
  PopupMenuHelp->addActions({ActionWindowsMixer, ActionTroubleshooter});
  PopupMenuHelp->addSeparator();
  PopupMenuHelp->addAction(ActionAbout);

  // The entries act on the list's files, apart from adding new ones, and the menu opens from the
  // list's context menu request.
  PopupMenuListview = new QMenu(this);
  PopupMenuListview->addActions({ActionListAddFiles, ActionListCopy});
  PopupMenuListview->addSeparator();
  PopupMenuListview->addActions({ActionListDel, ActionEditAudioFiles});
  PopupMenuListview->addSeparator();
  PopupMenuListview->addAction(ActionOpenFolder);
}

}  // namespace pvx::recorder
