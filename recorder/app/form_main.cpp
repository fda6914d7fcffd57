#include "recorder/app/form_main.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>

#include "platform/audio/message_window.h"
#include "platform/ui/window_placement.h"
#include "recorder/app/global_vars.h"
#include "recorder/app/level_gauge.h"
#include "recorder/app/recorder_funcs.h"
#include "recorder/app/recording_hot_keys.h"
#include "recorder/app/recording_writer.h"
#include "recorder/app/settings_file.h"
#include "recorder/audio/audio_control_source.h"
#include "recorder/audio/audio_in.h"
#include "recorder/hotkeys/hot_key_manager.h"
#include "workbench/util/util_funcs.h"

namespace pvx::recorder {

namespace {

// How often the servers' events are delivered while a recording or playback runs.
constexpr int kServerPumpMs = 10;
// The gauges' top: louder peaks mean the input is overdriven.
constexpr int kGaugeTop = 32512;
// A gauge falls by 160 a millisecond toward the level of the last block, in steps of 60 ms: a fall still
// shows as motion, and a sound that rises and falls, as speech and music do, wakes and repaints the window
// a third as often as at display rate.
constexpr int kLevelDecayMs = 60;
constexpr int kLevelDecay = 160 * kLevelDecayMs;
// Blocks come about eight times a second; a device that has sent none for this long has gone quiet
// (unplugged, its server gone), and the gauges fall to rest.
constexpr int kLevelSilenceMs = 500;
constexpr char kMixerProgram[] = "pavucontrol";
// The message the device watch posts when the server's devices change.
constexpr std::uint32_t kDevicesChanged = 0x0219;
// One unplugging removes several things from the server at once; the list follows when they have settled.
constexpr int kDeviceSettleMs = 100;
constexpr char kNoSoundServerAtStart[] =
    "No sound server is running, so there is nothing to record from yet. The recorder starts listening as soon "
    "as the sound server (PulseAudio or PipeWire) runs.";

// Moves a gauge toward the level of peak: up to it at once, down by at most drop.
void FollowLevel(TLevelGauge& gauge, int peak, int drop) {
  const int level = std::min(peak, kGaugeTop);
  gauge.setValue(std::max(level, gauge.value() - drop));
}

}  // namespace

TFormMain::TFormMain(std::string programFolder, TRecorderDialogs dialogs)
    : fProgramFolder(std::move(programFolder)),
      fDialogs(std::move(dialogs)),
      fVersion(ReadVersion(fProgramFolder + kVersionFileName)),
      AudioFile(std::make_unique<TAudioFile2>()) {
  setWindowTitle(QString::fromStdString(std::string(kApplicationTitle) + " " + fVersion));
  CreateActions();
  CreateControls();
  CreateScheduleAndHotKeys();
  CreateTimers();

  std::time_t now = std::time(nullptr);
  std::tm fields{};
  localtime_r(&now, &fields);
  GlobalVars = DefaultSettings(fields);

  AudioRecord.SetFormat(44100, 2);
  AudioFile->SetWaveFormat(44100, 2, 16);
  LabelStaus->setText("Ready!");
  UpdateActions();
  ListDevices();

  setFixedSize(560, GlobalVars.FullHeight);
  // Centred on the screen unless the settings file holds a place it can read.
  MoveWindowTo(this, CentredOnScreen(this));
  if (!LoadSettings(GlobalVars))
    RegWriteString("Path", GlobalVars.OP_OutputFolder, TRegistryRoot::CurrentUser, kToolbarPlayKey);
  TakeRememberedDevice();
  LoadFormPosition(kFormPositionSection, this, "");
  if (GlobalVars.OP_ShowBottomPanel) {
    if (GlobalVars.OP_ShowMixerWindows)
      ShowMixerPanel();
    else
      ShowFileListPanel();
  } else {
    setFixedHeight(GlobalVars.CompactHeight);
    SelectBottomPage(GlobalVars.OP_ShowMixerWindows);
  }

  const std::string executable = QCoreApplication::applicationFilePath().toStdString();
  const std::string playExe = AddTrailingBackslash(QFileInfo(QString::fromStdString(executable)).path().toStdString()) +
                              "Play.exe";
  // A failed write skips the rest of its root's values.
  for (TRegistryRoot root : {TRegistryRoot::CurrentUser, TRegistryRoot::LocalMachine})
    if (RegWriteString("AppPath", executable, root, kToolbarRecordKey))
      RegWriteString("AppPath", playExe, root, kToolbarPlayKey);

  CreateCapture();
  WatchDevices();
  QTimer::singleShot(0, this, [this] { WMDeferredStart(); });
}

TFormMain::~TFormMain() {
  fDeviceWatch.reset();
  if (fDeviceWindow) DeallocateHWnd(fDeviceWindow);
  fServerPump->stop();
  fWriter.reset();
  fClosingWriters.clear();
  deAudioControlSource.reset();
  deAudioIn.reset();
}

void TFormMain::CreateTimers() {
  // Each runs only while it has something to do, so that the window at rest does not wake up.
  const auto makeTimer = [this](const char* name, int interval, void (TFormMain::*tick)()) {
    auto* timer = new QTimer(this);
    timer->setObjectName(name);
    timer->setInterval(interval);
    connect(timer, &QTimer::timeout, this, tick);
    return timer;
  };
  FlashStausTimer = makeTimer("FlashStausTimer", 500, &TFormMain::FlashStausTimerTimer);
  TimerTimeDisplay = makeTimer("TimerTimeDisplay", 100, &TFormMain::TimerTimeDisplayTimer);
  TimerWaitForRecording = makeTimer("TimerWaitForRecording", 250, &TFormMain::TimerWaitForRecordingTimer);
  TimerDeLevel = makeTimer("TimerDeLevel", kLevelDecayMs, &TFormMain::TimerDeLevelTimer);
  fServerPump = makeTimer("ServerPump", kServerPumpMs, &TFormMain::PumpServers);
  // The capture component's and the hot keys' reports are delivered when they come.
  fMessageNotifier = new QSocketNotifier(MessageNotifyHandle(), QSocketNotifier::Read, this);
  connect(fMessageNotifier, &QSocketNotifier::activated, this, &TFormMain::DeliverMessages);

  AudioRecord.OnEndArrayRecord = [this](int) { RecordBlock(); };
  AudioPlayer.OnEndPlay = [this] { ActionPlayStopExecute(); };
  AudioPlayer.OnEndArrayPlay = [this] { FeedPlayerBlock(); };
  AudioPlayer.OnRequestOnLoadArray = [this] { FeedPlayerBlock(); };
  AudioPlayer.OnTimer = [this](std::int64_t samples, int, int) { PlayerTimer(samples); };
}

// The capture component runs from the window's loading to its end, for the level gauges only. It listens to
// the device the recordings are made from, so that the gauges show what a recording would hold.
void TFormMain::CreateCapture() {
  deAudioIn = std::make_unique<TdeAudioIn>(nullptr);
  deAudioIn->DeviceName = AudioRecord.ChosenDevice();
  deAudioIn->SetBufferSize(22050);
  TdeWaveFormat& format = deAudioIn->Format();
  format.SetFormatTag(WAVE_FORMAT_PCM);
  format.SetChannels(2);
  format.SetSamplesPerSec(44100);
  format.SetBitsPerSample(16);
  format.SetBlockAlign(4);
  format.SetAvgBytesPerSec(44100 * 4);
  deAudioControlSource = std::make_unique<TdeAudioControlSource>(nullptr);
  deAudioControlSource->SetAudioSource(deAudioIn.get());
  deAudioControlSource->OnDataChanged = [this](TComponent*) { LevelDataChanged(); };
  try {
    deAudioIn->Loaded();
  } catch (const std::exception& error) {
    ShowMessage(QString::fromStdString(error.what()), QMessageBox::Critical);
  }
}

// The server tells of devices that come and go, so the list follows it without asking it over and over.
void TFormMain::WatchDevices() {
  fDeviceRefresh = new QTimer(this);
  fDeviceRefresh->setSingleShot(true);
  fDeviceRefresh->setInterval(kDeviceSettleMs);
  connect(fDeviceRefresh, &QTimer::timeout, this, [this] { ListDevices(); });
  fDeviceWindow = AllocateHWnd([this](TMessage& message) {
    if (message.Msg == kDevicesChanged && !fDeviceRefresh->isActive()) fDeviceRefresh->start();
  });
  fDeviceWatch = std::make_unique<TAudioDeviceWatch>(fDeviceWindow, kDevicesChanged);
}

// Moves the gauges to the device recorded from, by its name; the wave mapper (the default sink's monitor,
// which the recording server also picks first) while no server has listed any. A chosen device that is
// away is waited for. Called between events: the capture component may not be closed while it hands a
// block on.
void TFormMain::ListenToRecordingDevice() {
  if (!deAudioIn) return;
  const std::string device = AudioRecord.ChosenDevice();
  if (deAudioIn->Active() && deAudioIn->DeviceName == device) return;
  // The gauges fall from the level of the device left until the new one delivers.
  fLastLeftPeak = fLastRightPeak = 0;
  LabelHigh->hide();
  UpdateLevelTimer(false);
  try {
    deAudioIn->SetActive(false);
    deAudioIn->DeviceName = device;
    deAudioIn->SetActive(true);
  } catch (const std::exception& error) {
    ShowMessage(QString::fromStdString(error.what()), QMessageBox::Critical);
  }
}

void TFormMain::WMDeferredStart() {
  LoadFileList();
  ApplySettings();
  FlashStausTimer->stop();
  if (GlobalVars.ShowTroubleshooter) ActionTroubleshooterExecute();
  show();
  if (fNoSoundServer) ShowMessage(kNoSoundServerAtStart, QMessageBox::Warning);
  RecoverRecordings();
}

void TFormMain::ApplySettings() {
  ApplyHotKeys();
  ApplyEncoderSettings();
  RunScheduleChecks();
  SetTopMost(this, GlobalVars.OP_SetTop);
}

void TFormMain::UpdateActions() {
  const bool R = FRecording, RP = FRecordPaused, P = FPlaying, PP = FPlayPaused;
  ActionRecord->setEnabled(!(P || PP || R));
  ActionRecordPause->setEnabled(P || R);
  ActionPlay->setEnabled(!(P || RP || R));
  for (QAction* action : {ActionPlayPause, ActionPlayStop, ActionEditAudioFiles, ActionListAddFiles, ActionListDel,
                          ActionListCopy, ActionOptions, ActionSchedule, ActionAbout, ActionTroubleshooter})
    action->setEnabled(!(R || RP));
}

// Every item holds its device's name with the server, so that the device chosen is the one recorded however
// the server's list changed meanwhile.
void TFormMain::ListDevices() {
  const std::vector<TAudioRecord2::TDevice> devices = AudioRecord.Devices();
  fNoSoundServer = !AudioRecord.ServerRunning();
  const QString chosen = QString::fromStdString(AudioRecord.ChosenDevice());
  ComboBoxDevice->clear();
  for (const TAudioRecord2::TDevice& device : devices)
    ComboBoxDevice->addItem(QString::fromStdString(device.Name), QString::fromStdString(device.ID));
  const int item = ComboBoxDevice->findData(chosen);
  ComboBoxDevice->setCurrentIndex(item);
  if (item >= 0) fShownDevice = ComboBoxDevice->currentText();
  // A chosen device that is away (unplugged) leaves the list; the box says that it is the one chosen.
  ComboBoxDevice->setPlaceholderText(item < 0 && !chosen.isEmpty() ? fShownDevice + " (not connected)" : QString());
  FillMixerLines();
  RefreshMixerControls();
  if (deAudioIn) QMetaObject::invokeMethod(this, [this] { ListenToRecordingDevice(); }, Qt::QueuedConnection);
  // The device of an earlier session plugged in again is taken, between takes: a take holds one device.
  if (!LabelDeviceNote->isHidden() && !FRecording && !FRecordPaused) TakeRememberedDevice();
}

void TFormMain::FillMixerLines() {
  ComboBoxMixer->clear();
  const int lines = AudioRecord.MixerLineCount();
  if (lines <= 0) return;
  int selected = 0;
  for (int line = 1; line <= lines; ++line) {
    AudioRecord.SelectMixerLine(line);
    ComboBoxMixer->addItem(QString::fromStdString(AudioRecord.MixerLineName()));
    if (AudioRecord.MixerLineSelected() != 0) selected = line - 1;
  }
  ComboBoxMixer->setCurrentIndex(selected);
}

void TFormMain::RefreshMixerControls() {
  AudioRecord.SelectMixerLine(ComboBoxMixer->currentIndex() + 1);
  AudioRecord.SetMixerLineSelected(-1);
  const QSignalBlocker gainQuiet(tbGain), balanceQuiet(tbBalance);
  tbGain->setEnabled(AudioRecord.HasVolume() != 0);
  tbGain->setValue(AudioRecord.Volume());
  tbBalance->setEnabled(AudioRecord.HasBalance() != 0);
  tbBalance->setValue(AudioRecord.Balance());
  LabelCurrent->setText(QString::number(tbGain->value() * 100 / 65535));
  LabelCurrent2->setText(QString::number(tbBalance->value() - 50));
}

void TFormMain::TakeRememberedDevice() {
  const std::string& device = GlobalVars.OP_RecordingDevice;
  if (device.empty() || device == AudioRecord.ChosenDevice()) {
    LabelDeviceNote->hide();
    return;
  }
  if (ComboBoxDevice->findData(QString::fromStdString(device)) >= 0) {
    LabelDeviceNote->hide();
    AudioRecord.SelectDeviceByName(device);
    ListDevices();
    return;
  }
  const std::string& name = GlobalVars.OP_RecordingDeviceName.empty() ? device : GlobalVars.OP_RecordingDeviceName;
  LabelDeviceNote->setText(QString("The device chosen before, \"%1\", is not connected, so the default device is used.")
                               .arg(QString::fromStdString(name)));
  LabelDeviceNote->show();
}

void TFormMain::ComboBoxDeviceChange() {
  const std::string device = ComboBoxDevice->currentData().toString().toStdString();
  AudioRecord.SelectDeviceByName(device);
  GlobalVars.OP_RecordingDevice = device;
  GlobalVars.OP_RecordingDeviceName = ComboBoxDevice->currentText().toStdString();
  fShownDevice = ComboBoxDevice->currentText();
  ComboBoxDevice->setPlaceholderText(QString());
  LabelDeviceNote->hide();
  FillMixerLines();
  RefreshMixerControls();
  ListenToRecordingDevice();
}

void TFormMain::ComboBoxMixerChange() { RefreshMixerControls(); }

void TFormMain::tbGainChange() {
  AudioRecord.SelectMixerLine(ComboBoxMixer->currentIndex() + 1);
  AudioRecord.SetVolume(tbGain->value());
  LabelCurrent->setText(QString::number(tbGain->value() * 100 / 65535));
}

void TFormMain::tbBalanceChange() {
  AudioRecord.SelectMixerLine(ComboBoxMixer->currentIndex() + 1);
  AudioRecord.SetBalance(tbBalance->value());
  LabelCurrent2->setText(QString::number(tbBalance->value() - 50));
}

void TFormMain::SelectBottomPage(bool mixer) {
  const QString title = mixer ? "Mixer" : "Files List";
  LabelPanel1->setText(title);
  LabelPanel2->setText(title);
  BottomArea->setCurrentWidget(mixer ? PanelMixer : PanelFileList);
  ShowFileListbutton->setChecked(!mixer);
  ShowMixerbutton->setChecked(mixer);
}

void TFormMain::ShowFileListPanel() {
  setFixedHeight(GlobalVars.FullHeight);
  SelectBottomPage(false);
  GlobalVars.OP_ShowMixerWindows = false;
  GlobalVars.OP_ShowBottomPanel = true;
}

void TFormMain::ShowMixerPanel() {
  setFixedHeight(GlobalVars.FullHeight);
  SelectBottomPage(true);
  GlobalVars.OP_ShowMixerWindows = true;
  GlobalVars.OP_ShowBottomPanel = true;
}

void TFormMain::ActionShowHideBottomExecute() {
  const bool expand = height() == GlobalVars.CompactHeight;
  setFixedHeight(expand ? GlobalVars.FullHeight : GlobalVars.CompactHeight);
  GlobalVars.OP_ShowBottomPanel = expand;
}

void TFormMain::SkinButtonMouseUp(const QString& name, const QPoint& pos) {
  const bool playing = FPlaying || FPlayPaused;
  const bool recording = FRecording || FRecordPaused;
  if (name == "devclosebutton" || name == "ShowHidebutton") {
    ActionShowHideBottomExecute();
  } else if (name == "EditAudiobutton") {
    ActionEditAudioFilesExecute();
  } else if (name == "Stopbutton") {
    ActionRecordStopExecute();
  } else if (name == "Pausebutton") {
    ActionRecordPauseExecute();
  } else if (name == "Recordbutton") {
    if (playing)
      ShowMessage("Please stop playing first.", QMessageBox::Warning);
    else
      ActionRecordExecute();
  } else if (name == "ShowMixerbutton") {
    ShowMixerPanel();
  } else if (name == "ShowFileListbutton") {
    ShowFileListPanel();
  } else if (name == "Optionsbutton" || name == "Schedulebutton") {
    if (recording)
      ShowMessage("Please stop recording first.", QMessageBox::Warning);
    else if (name == "Optionsbutton")
      ActionOptionsExecute();
    else
      ActionScheduleExecute();
  } else if (name == "Infobutton") {
    PopupMenuHelp->popup(mapToGlobal(pos));
  }
}

void TFormMain::ShowMessage(const QString& text, QMessageBox::Icon icon) {
  fDialogs.MessageBox(this, text, kApplicationTitle, icon);
}

int TFormMain::ShowDialog(QDialog& dialog) { return RunDialog(fDialogs, dialog, this); }

// A gauge jumps up to a louder block at once and falls toward a quieter one, so a steady sound shows a
// steady level however far apart the blocks come.
void TFormMain::LevelDataChanged() {
  // Sound arrives, so a sound server that was missing has started: its devices can be listed now.
  if (fNoSoundServer) ListDevices();
  fLastLeftPeak = deAudioControlSource->LeftPeak();
  fLastRightPeak = deAudioControlSource->RightPeak();
  LabelHigh->setVisible(fLastLeftPeak > kGaugeTop || fLastRightPeak > kGaugeTop);
  FollowLevel(*spSkinGaugeLeft, fLastLeftPeak, 0);
  FollowLevel(*spSkinGaugeRight, fLastRightPeak, 0);
  UpdateLevelTimer(true);
}

// The fall timer ticks a display frame at a time only while a gauge stands above the level of the last
// block. Once the gauges show that level it waits for the silence time instead, and each block that comes
// starts the wait anew, so a sound that goes on wakes the window for its blocks alone.
void TFormMain::UpdateLevelTimer(bool blockArrived) {
  const int left = spSkinGaugeLeft->value(), right = spSkinGaugeRight->value();
  if (left > std::min(fLastLeftPeak, kGaugeTop) || right > std::min(fLastRightPeak, kGaugeTop)) {
    if (!TimerDeLevel->isActive() || TimerDeLevel->interval() != kLevelDecayMs) TimerDeLevel->start(kLevelDecayMs);
  } else if (left > 0 || right > 0) {
    if (blockArrived || !TimerDeLevel->isActive() || TimerDeLevel->interval() != kLevelSilenceMs)
      TimerDeLevel->start(kLevelSilenceMs);
  } else {
    TimerDeLevel->stop();
  }
}

void TFormMain::TimerDeLevelTimer() {
  if (TimerDeLevel->interval() == kLevelSilenceMs) {
    // No block for the silence time: the device has gone quiet.
    fLastLeftPeak = fLastRightPeak = 0;
    LabelHigh->hide();
  }
  FollowLevel(*spSkinGaugeLeft, fLastLeftPeak, kLevelDecay);
  FollowLevel(*spSkinGaugeRight, fLastRightPeak, kLevelDecay);
  UpdateLevelTimer(false);
}

void TFormMain::FlashStausTimerTimer() { LabelStaus->setVisible(!LabelStaus->isVisible()); }

// The capture component and the hot keys report on this thread, between the window's own events.
void TFormMain::DeliverMessages() {
  try {
    ProcessMessages(std::chrono::milliseconds(0));
  } catch (const std::exception& error) {
    deAudioIn->SetActive(false);
    ShowMessage(QString::fromStdString(error.what()), QMessageBox::Critical);
  }
}

void TFormMain::RunServerPump() {
  if (!fServerPump->isActive()) fServerPump->start();
}

// The servers report on this thread while a recording or playback runs; the pump ends with them.
void TFormMain::PumpServers() {
  if (!FRecording && !FPlaying) {
    fServerPump->stop();
    return;
  }
  AudioRecord.ProcessEvents();
  // A device that goes away (unplugged, the sound server ended) ends the recording with what it holds.
  if (FRecording && AudioRecord.LastError() != 0) {
    fRecordingErrorShown = true;
    StopRecording();
    UpdateActions();
    ShowMessage("The recording device stopped delivering sound, so the recording was stopped.",
                QMessageBox::Critical);
  }
  AudioPlayer.ProcessEvents();
}

// Linux has no mixer of its own; the desktop's volume control stands in when it is installed.
void TFormMain::ActionWindowsMixerExecute() {
  const TBusyScope busy;
  const QString program = QStandardPaths::findExecutable(kMixerProgram);
  if (program.isEmpty() || !fDialogs.StartProgram(program, {}))
    ShowMessage(QString("The volume control \"%1\" is not installed.").arg(kMixerProgram), QMessageBox::Warning);
}

void TFormMain::ActionProductPageExecute() { OpenWithDesktop(GlobalVars.HomePage); }

void TFormMain::ActionViewWelcomeExecute() { OpenWithDesktop(GlobalVars.WelcomePage); }

void TFormMain::OpenWithDesktop(const std::string& target) {
  ShellOpenOrWarn(fDialogs, this, QString::fromStdString(target));
}

void TFormMain::closeEvent(QCloseEvent* event) {
  QCoreApplication::processEvents();
  ActionRecordStopExecute();
  FinishWriters(true);
  SaveSettings(GlobalVars);
  if (!SaveFormPosition(kFormPositionSection, this, ""))
    ShowMessage("The window position could not be saved.", QMessageBox::Critical);
  QWidget::closeEvent(event);
}

}  // namespace pvx::recorder
