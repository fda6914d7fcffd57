// The recorder's one window: the status and time display, the two level gauges, the record buttons, and a
// bottom area that shows either the recordings list or the mixer. Creation, devices, panels, actions and
// the level display live in form_main.cpp; recording, playback and the recordings list in their own files.
#pragma once

#include <QWidget>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_device_watch.h"
#include "platform/audio/audio_file_server.h"
#include "platform/audio/audio_information_server.h"
#include "platform/audio/audio_player_server.h"
#include "platform/audio/audio_record_server.h"
#include "platform/audio/lame_encoder_settings.h"
#include "recorder/app/file_item.h"
#include "recorder/app/recorder_dialogs.h"
#include "recorder/app/recording_schedule.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QSocketNotifier;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace pvx {
class TdeAudioIn;
class TdeAudioControlSource;
class THotKeyManager;
}  // namespace pvx

namespace pvx::recorder {

class TLevelGauge;
class TRecordingHotKeys;
class TRecordingWriter;

class TFormMain : public QWidget {
public:
  // programFolder holds the version file and is where the audio editor is looked for first; it ends in "/".
  TFormMain(std::string programFolder, TRecorderDialogs dialogs);
  ~TFormMain() override;
  TFormMain(const TFormMain&) = delete;
  TFormMain& operator=(const TFormMain&) = delete;

  // Start-up, devices, panels and commands (form_main.cpp).
  void WMDeferredStart();
  void UpdateActions();
  void ApplySettings();
  void ShowFileListPanel();
  void ShowMixerPanel();
  void FillMixerLines();
  void RefreshMixerControls();
  void ComboBoxDeviceChange();
  void ComboBoxMixerChange();
  void tbGainChange();
  void tbBalanceChange();
  void ActionShowHideBottomExecute();
  // A left-button release on a named skin button, at pos in the window.
  void SkinButtonMouseUp(const QString& name, const QPoint& pos);
  void ActionWindowsMixerExecute();
  void ActionProductPageExecute();
  void ActionViewWelcomeExecute();

  // The dialogs these commands open come with the dialog set of the recorder; each one is called here.
  void ShowAdvancedDialog();
  void ActionOptionsExecute();
  void ActionScheduleExecute();
  void ActionAboutExecute();
  void ActionTroubleshooterExecute();

  // The schedule and the hot keys (form_main_schedule.cpp). ApplyHotKeys registers the keys the settings
  // name, or none, and tells the user of a key another program holds.
  void ApplyHotKeys();
  // The clock the schedule checks against; the system's unless a test sets another.
  void SetScheduleClock(TScheduleClock clock);

  // Recording (form_main_recording.cpp). An unattended recording (the schedule's) is named by the date and
  // time whatever the settings say, and asks nothing.
  void NewRecording(bool unattended = false);
  // Says that the scheduled recording waits for the running one to end, before the stop moment.
  void ScheduledStartWaits(std::int64_t stopAt);
  // Says that the span's scheduled recording was not started, since its start had passed unwatched.
  void ScheduledStartMissed(std::int64_t startAt, std::int64_t stopAt);
  void StartRecording(const std::string& fileName);
  void PauseRecording();
  void ContinueRecording();
  void StopRecording();
  void ApplyEncoderSettings();
  void ActionRecordExecute();
  void ActionRecordPauseExecute();
  void ActionRecordStopExecute();

  // Playback (form_main_playback.cpp).
  void StartPlayback(const std::string& fileName);
  void PausePlayback();
  void StopPlayback();
  void FeedPlayerBlock();
  void ActionPlayExecute();
  void ActionPlayPauseExecute();
  void ActionPlayStopExecute();

  // The recordings list (form_main_file_list.cpp).
  void LoadFileList();
  // Completes the recordings that the program left unfinished when it last ended without stopping them
  // (a crash, a kill), lists them and names them to the user.
  void RecoverRecordings();
  void SaveFileList();
  void AddFileToList(const std::string& fileName, bool save);
  void AddFilesToList(const std::vector<std::string>& fileNames);
  std::string GetSelectedFile();
  static void SelectListItem(QTreeWidget& list, int index);
  void ActionListAddFilesExecute();
  void ActionListDelExecute();
  void ActionListCopyExecute();
  void ActionOpenFolderExecute();
  void ActionEditAudioFilesExecute();
  void ActionSelectAllFilesExecute();
  const TFileItem& FileItemOf(int row) const;

  // True once no recording is being finished in the background.
  bool RecordingsWritten() const { return fClosingWriters.empty(); }
  bool Recording() const { return FRecording; }
  bool RecordPaused() const { return FRecordPaused; }
  bool Playing() const { return FPlaying; }
  bool PlayPaused() const { return FPlayPaused; }

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void CreateControls();
  void CreateActions();
  void CreateTimers();
  void CreateCapture();
  void ListenToRecordingDevice();
  // Lists the devices the server has now, the chosen one selected, or said to be away.
  void ListDevices();
  // Takes the device chosen in an earlier session when it is there; says where the device is shown that
  // the default stands in for it when it is not, until it is plugged in.
  void TakeRememberedDevice();
  // The server's devices changed: the list follows once the changes have settled.
  void WatchDevices();
  void SelectBottomPage(bool mixer);
  void ShowMessage(const QString& text, QMessageBox::Icon icon);
  // Opens a web page, file or folder with the desktop, saying so when nothing there can open it.
  void OpenWithDesktop(const std::string& target);
  // Places a dialog over the window and shows it modally.
  int ShowDialog(QDialog& dialog);
  void DeliverMessages();
  // Runs the servers' events until neither a recording nor playback runs any more.
  void RunServerPump();
  void PumpServers();
  // Checks the schedule while it is on or a recording it started runs.
  void RunScheduleChecks();
  void LevelDataChanged();
  void TimerDeLevelTimer();
  // Runs the fall timer as the gauges need it; blockArrived when a block of the meter has just come.
  void UpdateLevelTimer(bool blockArrived);
  void TimerTimeDisplayTimer();
  void TimerWaitForRecordingTimer();
  void CreateScheduleAndHotKeys();
  void FlashStausTimerTimer();
  void SliderPlayMouseDown();
  void SliderPlayMouseUp();
  void PlayerTimer(std::int64_t samples);
  void RecordBlock();
  void KeepCapturedRest();
  // Hands captured sound to the take's file.
  void WriteCaptured(TAudioBlock block);
  // Says in the display, in place of the format, that the device recorded from is suspended.
  void ShowSuspended(bool suspended);
  void SetupOutput(TAudioFile2& file);
  void SetStatus(const QString& text, bool flashing);
  // Lists the finished recordings; with wait, waits for those still being written.
  void FinishWriters(bool wait);
  // Says that writing failed: the recording was cut short (kept) or nothing of it could be kept.
  void ShowWriteFailure(const std::string& fileName, bool kept);
  void ShowNothingRecorded();
  // Says that the capture could not start or, after a pause, continue (continuing), and why where that is
  // known: no sound server, one that does not answer, or the device gone.
  void ShowCaptureError(const char* what, bool continuing);
  void PutFileRow(std::unique_ptr<TFileItem> item);

  std::string fProgramFolder;
  TRecorderDialogs fDialogs;
  // "Version" of the version file, read once at start-up for the caption and the About box.
  const std::string fVersion;

  bool FRecording = false;
  bool FRecordPaused = false;
  bool FPlaying = false;
  bool FPlayPaused = false;
  // The sound handed to the take's file so far, and how much of it makes a second: the elapsed time.
  std::int64_t fRecordedBytes = 0;
  int fBytesPerSecond = 0;
  std::int64_t FPlayOffset = 0;
  int FPlayBlockSize = 0;
  bool FSliderDragging = false;

  // The servers; AudioFile reads for playback and keeps the output settings, and a recording's output goes
  // to the writer with the server object that made it.
  TAudioRecord2 AudioRecord;
  std::unique_ptr<TAudioFile2> AudioFile;
  TAudioFile2LameEnc LameEnc;
  TAudioPlayer2 AudioPlayer;
  TAudioInformation2 AudioInformation;
  std::unique_ptr<TdeAudioIn> deAudioIn;
  std::unique_ptr<TdeAudioControlSource> deAudioControlSource;
  std::unique_ptr<TAudioDeviceWatch> fDeviceWatch;
  HWND fDeviceWindow = 0;
  // The name of the chosen device as it was last listed, for saying that it is away.
  QString fShownDevice;
  std::unique_ptr<TRecordingWriter> fWriter;
  std::vector<std::unique_ptr<TRecordingWriter>> fClosingWriters;
  // The last recording ended in an error the user was told of, which also says why no file came of it.
  bool fRecordingErrorShown = false;
  // No sound server answered when the devices were last listed; the first sound that arrives lists them.
  bool fNoSoundServer = false;
  int fLastLeftPeak = 0;
  int fLastRightPeak = 0;
  std::vector<std::unique_ptr<TFileItem>> fFileItems;  // in row order

  // The recording commands as the schedule and the hot keys run them.
  std::unique_ptr<TRecorderCommands> fScheduledCommands;
  std::unique_ptr<TRecordingSchedule> fSchedule;
  std::unique_ptr<THotKeyManager> HotKeyManager;
  std::unique_ptr<TRecordingHotKeys> fHotKeys;

  QLabel* LabelStaus = nullptr;
  QLabel* LabelTime = nullptr;
  QLabel* LabelHigh = nullptr;
  QLabel* LabelFormat = nullptr;
  QLabel* LabelSuspended = nullptr;
  QLabel* LabelPanel1 = nullptr;
  QLabel* LabelPanel2 = nullptr;
  QLabel* LabelCurrent = nullptr;
  QLabel* LabelCurrent2 = nullptr;
  TLevelGauge* spSkinGaugeLeft = nullptr;
  TLevelGauge* spSkinGaugeRight = nullptr;
  QComboBox* ComboBoxDevice = nullptr;
  QComboBox* ComboBoxMixer = nullptr;
  QLabel* LabelDeviceNote = nullptr;
  QSlider* tbGain = nullptr;
  QSlider* tbBalance = nullptr;
  QSlider* SliderPlay = nullptr;
  QStackedWidget* BottomArea = nullptr;
  QWidget* PanelMixer = nullptr;
  QWidget* PanelFileList = nullptr;
  QTreeWidget* ListViewFiles = nullptr;
  QPushButton* ShowFileListbutton = nullptr;
  QPushButton* ShowMixerbutton = nullptr;
  QMenu* PopupMenuHelp = nullptr;
  QMenu* PopupMenuListview = nullptr;

  QTimer* FlashStausTimer = nullptr;
  QTimer* TimerTimeDisplay = nullptr;
  QTimer* TimerWaitForRecording = nullptr;
  QTimer* TimerDeLevel = nullptr;
  QTimer* fServerPump = nullptr;
  QTimer* fDeviceRefresh = nullptr;
  QSocketNotifier* fMessageNotifier = nullptr;

  QAction* ActionShowMixer = nullptr;
  QAction* ActionShowFileList = nullptr;
  QAction* ActionShowHideBottom = nullptr;
  QAction* ActionEditAudioFiles = nullptr;
  QAction* ActionPlay = nullptr;
  QAction* ActionPlayPause = nullptr;
  QAction* ActionPlayStop = nullptr;
  QAction* ActionRecord = nullptr;
  QAction* ActionRecordPause = nullptr;
  QAction* ActionRecordStop = nullptr;
  QAction* ActionOptions = nullptr;
  QAction* ActionListAddFiles = nullptr;
  QAction* ActionListCopy = nullptr;
  QAction* ActionListDel = nullptr;
  QAction* ActionSchedule = nullptr;
  QAction* ActionProductPage = nullptr;
  QAction* ActionWindowsMixer = nullptr;
  QAction* ActionAbout = nullptr;
  QAction* ActionTroubleshooter = nullptr;
  QAction* ActionSelectAllFiles = nullptr;
  QAction* ActionViewWelcome = nullptr;
  QAction* ActionOpenFolder = nullptr;
};

}  // namespace pvx::recorder
