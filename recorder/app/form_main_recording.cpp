// Recording: naming the file, starting, pausing and stopping the capture, handing its blocks to the writer,
// the elapsed time, and the output settings of the four formats.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/os/file_names.h"
#include "platform/os/local_time.h"
#include "recorder/app/form_file_name.h"
#include "recorder/app/form_main.h"
#include "recorder/app/global_vars.h"
#include "recorder/app/output_format_setup.h"
#include "recorder/app/recorder_funcs.h"
#include "recorder/app/recording_writer.h"
#include "workbench/util/util_funcs.h"

namespace pvx::recorder {

namespace {

constexpr int kBlockMs = 200;

int OutputFormatCode(int format) {
  switch (format) {
    case 0: return TAudioFile2::kFormatMp3;
    case 1: return TAudioFile2::kFormatOgg;
    case 2: return TAudioFile2::kFormatWma;
    case 3: return TAudioFile2::kFormatWav;
    default: return 0;
  }
}

std::string OutputFileExt(int format) {
  switch (format) {
    case 1: return ".ogg";
    case 2: return ".wma";
    case 3: return ".wav";
    default: return ".mp3";
  }
}

// "mmdd-hhnnss" of the present moment.
std::string NameStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
  localtime_r(&now, &fields);
  char text[32];
  std::snprintf(text, sizeof text, "%02d%02d-%02d%02d%02d", fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                fields.tm_min, fields.tm_sec);
  return text;
}

}  // namespace

void TFormMain::ActionRecordExecute() {
  if (FRecording)
    StopRecording();
  else if (FRecordPaused)
    ContinueRecording();
  else
    NewRecording();
  UpdateActions();
}

void TFormMain::ActionRecordPauseExecute() {
  if (FRecording) {
    PauseRecording();
  } else if (FRecordPaused) {
    ContinueRecording();
  } else if (FPlaying || FPlayPaused) {
    ActionPlayPauseExecute();
    return;
  }
  UpdateActions();
}

void TFormMain::ActionRecordStopExecute() {
  if (FRecording || FRecordPaused) {
    StopRecording();
    UpdateActions();
  } else if (FPlaying || FPlayPaused) {
    ActionPlayStopExecute();
  }
}

void TFormMain::NewRecording(bool unattended) {
  const std::string folder = AddTrailingBackslash(GlobalVars.OP_OutputFolder);
  const std::string extension = OutputFileExt(GlobalVars.OP_OutputFormat);
  std::string name;
  std::error_code error;
  if (unattended || GlobalVars.OP_AutoMakeName) {
    // A name the recorder makes up is nobody's choice: one taken already (a take started in the same second)
    // gets a number, and no question holds up a take that nobody may be there to answer.
    const std::string stem = folder + "rec" + NameStamp();
    name = stem + extension;
    for (int n = 2; std::filesystem::exists(name, error); ++n) name = stem + "-" + std::to_string(n) + extension;
  } else {
    TFormName prompt(this, GlobalVars, fDialogs);
    prompt.LoadFromSettings();
    ShowDialog(prompt);
    if (!prompt.Accepted()) return;
    prompt.SaveToSettings();
    name = folder + prompt.FileNameText().toStdString() + extension;
    if (std::filesystem::exists(name, error) &&
        fDialogs.Ask(this, "File already exist, do you want to overwrite it?", "File already exist") !=
            QMessageBox::Yes)
      return;
  }
  StartRecording(name);
}

void TFormMain::StartRecording(const std::string& fileName) {
  // A take that runs still is finished and listed before another begins.
  if (FRecording || FRecordPaused) StopRecording();
  // An output that cannot be made (a missing or read-only folder, a bad name) is said at once, and no
  // recording starts that would have nowhere to go.
  if (!AudioFile->CreateOutput(PathToWide(fileName), OutputFormatCode(GlobalVars.OP_OutputFormat))) {
    ShowMessage(QString(AudioFile->CreateError() == ENAMETOOLONG
                            ? "The file \"%1\" cannot be created: its name is too long. Please choose a shorter "
                              "name."
                            : "The file \"%1\" cannot be created. Please check that the output folder exists and "
                              "that you may write to it.")
                    .arg(QString::fromStdString(fileName)),
                QMessageBox::Critical);
    return;
  }
  AudioRecord.SetFormat(AudioFile->SampleRate(), AudioFile->Channels());
  GlobalVars.RecordingFile = fileName;
  // The server object that holds the output goes with it to the writer; a fresh one keeps the settings.
  fWriter = std::make_unique<TRecordingWriter>(std::move(AudioFile), fileName, [this] {
    QMetaObject::invokeMethod(this, [this] { FinishWriters(false); }, Qt::QueuedConnection);
  });
  fRecordingErrorShown = false;
  AudioFile = std::make_unique<TAudioFile2>();
  SetupOutput(*AudioFile);
  AudioRecord.SetBlockSize(AudioRecord.BytesForMs(kBlockMs));
  AudioRecord.Start();
  if (AudioRecord.LastError() != 0) {
    ShowCaptureError("Error when start recording.", false);
    StopRecording();
    return;
  }
  SetStatus("Recording", true);
  FRecording = true;
  FRecordPaused = false;
  fRecordedBytes = 0;
  fBytesPerSecond = AudioRecord.BytesForMs(1000);
  TimerTimeDisplay->start();
  RunServerPump();
}

void TFormMain::PauseRecording() {
  KeepCapturedRest();
  AudioRecord.Stop();
  SetStatus("Pause", true);
  FRecording = false;
  FRecordPaused = true;
  TimerTimeDisplay->stop();
  ShowSuspended(false);
}

void TFormMain::ContinueRecording() {
  SetStatus("Recording", true);
  FRecording = true;
  FRecordPaused = false;
  AudioRecord.Start();
  if (AudioRecord.LastError() != 0) {
    ShowCaptureError("Error when continue recording.", true);
    StopRecording();
    return;
  }
  TimerTimeDisplay->start();
  RunServerPump();
}

void TFormMain::StopRecording() {
  if (FRecording) KeepCapturedRest();
  AudioRecord.Stop();
  if (fWriter) {
    fWriter->Finish();
    fClosingWriters.push_back(std::move(fWriter));
  }
  FRecording = false;
  FRecordPaused = false;
  fSchedule->RecordingEnded();
  fRecordedBytes = 0;
  TimerTimeDisplay->stop();
  ShowSuspended(false);
  LabelTime->setText("0:00:00");
  GlobalVars.RecordingFile.clear();
  SetStatus("Ready!", false);
  // A device of an earlier session that was plugged in during the take is taken now.
  if (!LabelDeviceNote->isHidden()) TakeRememberedDevice();
}

void TFormMain::ScheduledStartWaits(std::int64_t stopAt) {
  const std::tm stop = LocalTimeOf(stopAt);
  ShowMessage(QString("A scheduled recording is due, but a recording is running. It goes on; the scheduled "
                      "recording starts as soon as it is stopped, unless that is after %1.")
                  .arg(QString::fromStdString(LongTimeText(stop))),
              QMessageBox::Information);
}

void TFormMain::ScheduledStartMissed(std::int64_t startAt, std::int64_t stopAt) {
  const std::tm start = LocalTimeOf(startAt), stop = LocalTimeOf(stopAt);
  ShowMessage(QString("A recording is scheduled from %1 to %2 today, but it was not started: the recorder was not "
                      "running, or the schedule was off, at %1, and a start that has passed is not made up for. "
                      "You can press Record to record the rest of it yourself: that recording is not stopped at %2, "
                      "it runs until you stop it.")
                  .arg(QString::fromStdString(LongTimeText(start)), QString::fromStdString(LongTimeText(stop))),
              QMessageBox::Information);
}

void TFormMain::ShowCaptureError(const char* what, bool continuing) {
  fRecordingErrorShown = true;
  // A take that was paused is stopped and keeps what it holds; one that was starting has nothing.
  const QString outcome = !continuing            ? "so nothing was recorded."
                          : fRecordedBytes > 0 ? "so the recording was stopped. What was recorded before the pause "
                                                 "is kept."
                                               : "so the recording was stopped. Nothing had been recorded yet, so no "
                                                 "file was made.";
  const int error = AudioRecord.LastError();
  if (error == TAudioRecord2::kNoServer) {
    ShowMessage(continuing ? "No sound server is running any more, " + outcome +
                                 " Please start the sound server (PulseAudio or PipeWire) to record again."
                           : "No sound server is running, so nothing can be recorded. Please start the sound server "
                             "(PulseAudio or PipeWire) and try again.",
                QMessageBox::Critical);
  } else if (error == TAudioRecord2::kNoAnswer) {
    // Asking it for its devices would only wait again: the list stays as it was.
    ShowMessage("The sound server does not answer (it may be stopped or too busy), " + outcome +
                    " Please try again in a moment; if it still does not answer, restart the sound server "
                    "(PulseAudio or PipeWire).",
                QMessageBox::Critical);
  } else if (error == TAudioRecord2::kNoDevice && !fShownDevice.isEmpty()) {
    // The gauges and the next recording go over to the device the server offers now.
    const QString gone = fShownDevice;
    ListDevices();
    const QString now = ComboBoxDevice->currentText();
    ShowMessage(QString("The recording device \"%1\" is not there any more (was it unplugged?), %2 ").arg(gone, outcome) +
                    (now.isEmpty() ? QString("No other recording device is there now.")
                                   : QString("The level meters now show \"%1\", which the next recording records; you "
                                             "can choose another device on the mixer page.")
                                         .arg(now)),
                QMessageBox::Warning);
  } else {
    ShowMessage(what, QMessageBox::Critical);
  }
}

void TFormMain::SetStatus(const QString& text, bool flashing) {
  LabelStaus->setText(text);
  if (flashing) {
    FlashStausTimer->start();
  } else {
    FlashStausTimer->stop();
    LabelStaus->show();
  }
}

// The sound captured after the last whole block still belongs to the recording.
void TFormMain::KeepCapturedRest() {
  WriteCaptured(AudioRecord.TakeRemainder());
}

void TFormMain::WriteCaptured(TAudioBlock block) {
  if (!fWriter || block.empty()) return;
  fRecordedBytes += static_cast<std::int64_t>(block.size());
  fWriter->Write(std::move(block));
}

void TFormMain::RecordBlock() {
  if (!FRecording || !fWriter) return;
  WriteCaptured(AudioRecord.GetBlock());
  // The recording ends where the disk gave out; the message follows once its file is completed.
  if (fWriter->Failed()) {
    StopRecording();
    UpdateActions();
  }
}

void TFormMain::ShowWriteFailure(const std::string& fileName, bool kept) {
  const QString name = QString::fromStdString(fileName);
  ShowMessage(kept ? QString("The recording \"%1\" was cut short: the disk could not take any more (is it full?). "
                             "What was recorded up to then is kept.")
                         .arg(name)
                   : QString("The recording could not be written to \"%1\" (is the disk full?). It was not kept.")
                         .arg(name),
              QMessageBox::Critical);
}

// A recording that ended without a single block of sound leaves no file; the user is told so, since
// otherwise the stop would look as if it had lost the recording.
void TFormMain::ShowNothingRecorded() {
  ShowMessage(GlobalVars.AccuEnabled
                  ? "Nothing was recorded: the sound never rose above the voice activation level, so no file was "
                    "made."
                  : "Nothing was recorded, so no file was made.",
              QMessageBox::Information);
}

// Lists the recordings whose writers are done; a recording that could not be completed is said, once.
void TFormMain::FinishWriters(bool wait) {
  for (auto it = fClosingWriters.begin(); it != fClosingWriters.end();) {
    TRecordingWriter& writer = **it;
    if (wait) writer.Wait();
    if (!writer.Done()) {
      ++it;
      continue;
    }
    const std::string path = writer.Path();
    const bool kept = writer.Kept();
    const bool failed = writer.Failed();
    it = fClosingWriters.erase(it);
    if (kept) AddFileToList(path, true);
    if (failed)
      ShowWriteFailure(path, kept);
    else if (!kept && !fRecordingErrorShown)
      ShowNothingRecorded();
  }
}

// The time shown is the length of the sound the take holds, so that it stands still while none comes (a
// suspended device) and a busy machine cannot make it run ahead of the file.
void TFormMain::TimerTimeDisplayTimer() {
  const std::int64_t ms = fBytesPerSecond > 0 ? fRecordedBytes * 1000 / fBytesPerSecond : 0;
  LabelTime->setText(QString::fromStdString(MillisecondsToText(static_cast<std::int32_t>(ms))));
  ShowSuspended(FRecording && AudioRecord.Suspended());
}

void TFormMain::ShowSuspended(bool suspended) {
  if (suspended == !LabelSuspended->isHidden()) return;
  LabelSuspended->setVisible(suspended);
  LabelFormat->setVisible(!suspended);
}

void TFormMain::ApplyEncoderSettings() {
  SetupOutput(*AudioFile);
  AudioRecord.SetAGCEnabled(GlobalVars.AGCEnabled ? -1 : 0);
  AudioRecord.SetAGCAttackTime(GlobalVars.AGCAttackTime);
  AudioRecord.SetAGCHighLevel(GlobalVars.AGCHightLevel);
  AudioRecord.SetAGCLowLevel(GlobalVars.AGCLowLevel);
  AudioRecord.SetVoiceActivated(GlobalVars.AccuEnabled ? -1 : 0);
  AudioRecord.SetVoiceAttackTime(GlobalVars.AccuAttackTime);
  AudioRecord.SetVoiceReleaseTime(GlobalVars.AccuReleaseTime);
  AudioRecord.SetVoiceAttackLevel(GlobalVars.AccuAttackLevel);
  AudioRecord.SetVoiceReleaseLevel(GlobalVars.AccuReleaseLevel);
  LabelFormat->setText(QString::fromStdString(AudioFile->FormatDescription()));
}

void TFormMain::SetupOutput(TAudioFile2& file) { SetupOutputFormat(GlobalVars, file, LameEnc); }

}  // namespace pvx::recorder
