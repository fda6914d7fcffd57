// Recording: naming the file, starting, pausing and stopping the capture, handing its blocks to the writer,
// the elapsed time, and the output settings of the four formats.
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/os/file_names.h"
#include "recorder/app/form_file_name.h"
#include "recorder/app/form_main.h"
#include "recorder/app/global_vars.h"
#include "recorder/app/recorder_funcs.h"
#include "recorder/app/recording_writer.h"
#include "recorder/app/value_tables.h"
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

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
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

void TFormMain::NewRecording() {
  const std::string folder = AddTrailingBackslash(GlobalVars.OP_OutputFolder);
  std::string name;
  if (GlobalVars.OP_AutoMakeName) {
    name = folder + "rec" + NameStamp() + OutputFileExt(GlobalVars.OP_OutputFormat);
  } else {
    TFormName prompt(this);
    prompt.LoadFromSettings(GlobalVars);
    ShowDialog(prompt);
    if (!prompt.Accepted()) return;
    prompt.SaveToSettings(GlobalVars);
    name = AddTrailingBackslash(GlobalVars.OP_OutputFolder) + prompt.FileName() +
           OutputFileExt(GlobalVars.OP_OutputFormat);
  }
  std::error_code error;
  if (std::filesystem::exists(name, error) &&
      fDialogs.Ask(this, "File already exist, do you want to overwrite it?", "File already exist") !=
          QMessageBox::Yes)
    return;
  StartRecording(name);
}

void TFormMain::StartRecording(const std::string& fileName) {
  // An output that cannot be made (a missing or read-only folder, a bad name) is said at once, and no
  // recording starts that would have nowhere to go.
  if (!AudioFile->CreateOutput(PathToWide(fileName), OutputFormatCode(GlobalVars.OP_OutputFormat))) {
    ShowMessage(QString("The file \"%1\" cannot be created. Please check that the output folder exists and "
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
  fWriteFailureShown = false;
  AudioFile = std::make_unique<TAudioFile2>();
  SetupOutput(*AudioFile);
  AudioRecord.SetBlockSize(AudioRecord.BytesForMs(kBlockMs));
  AudioRecord.Start();
  if (AudioRecord.LastError() != 0) {
    ShowMessage("Error when start recording.", QMessageBox::Critical);
    StopRecording();
    return;
  }
  SetStatus("Recording", true);
  FRecording = true;
  FRecordPaused = false;
  FRecordStart = TimeOfDaySeconds();
  TimerTimeDisplay->start();
}

void TFormMain::PauseRecording() {
  KeepCapturedRest();
  AudioRecord.Stop();
  SetStatus("Pause", true);
  FRecording = false;
  FRecordPaused = true;
  FPauseStart = SteadySeconds();
  TimerTimeDisplay->stop();
}

void TFormMain::ContinueRecording() {
  SetStatus("Recording", true);
  FRecording = true;
  FRecordPaused = false;
  AudioRecord.Start();
  if (AudioRecord.LastError() != 0) {
    ShowMessage("Error when continue recording.", QMessageBox::Critical);
    StopRecording();
    return;
  }
  FResumeTime = SteadySeconds();
  FPausedTotal += FResumeTime - FPauseStart;
  TimerTimeDisplay->start();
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
  FRecordStart = FPauseStart = FResumeTime = FPausedTotal = 0;
  TimerTimeDisplay->stop();
  LabelTime->setText("0:00:00");
  GlobalVars.RecordingFile.clear();
  SetStatus("Ready!", false);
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
  TAudioBlock rest = AudioRecord.TakeRemainder();
  if (fWriter && !rest.empty()) fWriter->Write(std::move(rest));
}

void TFormMain::RecordBlock() {
  if (!FRecording || !fWriter) return;
  TAudioBlock block = AudioRecord.GetBlock();
  if (!block.empty()) fWriter->Write(std::move(block));
  if (fWriter->Failed() && !fWriteFailureShown) {
    fWriteFailureShown = true;
    const std::string name = fWriter->Path();
    StopRecording();
    UpdateActions();
    ShowWriteFailure(name);
  }
}

void TFormMain::ShowWriteFailure(const std::string& fileName) {
  ShowMessage(QString("The recording could not be written to \"%1\" (is the disk full?). It was not kept.")
                  .arg(QString::fromStdString(fileName)),
              QMessageBox::Critical);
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
    if (kept)
      AddFileToList(path, true);
    else if (failed && !fWriteFailureShown)
      ShowWriteFailure(path);
  }
}

void TFormMain::TimerTimeDisplayTimer() {
  const double elapsed = TimeOfDaySeconds() - FRecordStart - FPausedTotal;
  LabelTime->setText(QString::fromStdString(MillisecondsToText(static_cast<std::int32_t>(elapsed * 1000))));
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

void TFormMain::SetupOutput(TAudioFile2& file) {
  switch (GlobalVars.OP_OutputFormat) {
    case 0: SetupMp3Output(file); break;
    case 1: SetupOggOutput(file); break;
    case 2: SetupWmaOutput(file); break;
    case 3: SetupWaveOutput(file); break;
    default: break;
  }
}

void TFormMain::SetupWaveOutput(TAudioFile2& file) {
  if (GlobalVars.OutputWAVType != 0) {
    file.SetWaveFormat(SampleRateOf(GlobalVars.OutputWAVSampleType), ModeToChannels(GlobalVars.OutputWAVMode),
                       BitsPerSampleOf(GlobalVars.OutputWAVBitesPerSample));
    return;
  }
  const int rates[] = {22050, 44100, 96000};
  const int preset = GlobalVars.OutputWAVPersets;
  file.SetWaveFormat(preset < 3 ? rates[preset] : 44100, 2, 16);
}

void TFormMain::SetupMp3Output(TAudioFile2& file) {
  if (GlobalVars.OutputMP3Type == 0) {
    if (GlobalVars.OutputMP3Presets > 10) return;
    LameEnc.SetPreset(GlobalVars.OutputMP3Presets + 1);
    file.SetMp3Encoder(LameEnc);
    return;
  }
  if (GlobalVars.OutputMP3CBR) {
    file.SetMp3CBRFormat(44100, Mp3CBRBitRateOf(GlobalVars.OutputMP3CBRBitRate),
                         Mp3ModeToChannels(GlobalVars.OutputMP3Mode));
    return;
  }
  switch (GlobalVars.OutputMP3Mode) {
    case 0: LameEnc.SetChannels(2), LameEnc.SetChannelMode(1); break;
    case 1: LameEnc.SetChannels(2), LameEnc.SetChannelMode(2); break;
    case 2: LameEnc.SetChannels(2), LameEnc.SetChannelMode(4); break;
    case 3: LameEnc.SetChannels(1); break;
    default: break;
  }
  LameEnc.SetVBRMaxBitRate(Mp3VBRMaxBitRateOf(GlobalVars.OutputMP3VBRBitRateMax));
  LameEnc.SetVBRMinBitRate(Mp3VBRMinBitRateOf(GlobalVars.OutputMP3VBRBitRateMin));
  if (GlobalVars.OutputMP3QualityLevel) {
    LameEnc.SetVBRMethod(0);
    LameEnc.SetVBRQuality(static_cast<std::int16_t>(9 - GlobalVars.OutputMP3QualityLevelValue));
  } else {
    LameEnc.SetVBRMethod(4);
    LameEnc.SetABRBitRate(Mp3ABRBitRateOf(GlobalVars.OutputMP3ABRBitRate));
  }
  LameEnc.SetWriteXING(GlobalVars.OutputMP3WriteXING ? -1 : 0);
  LameEnc.SetChecksum(GlobalVars.OutputMP3Checksum ? -1 : 0);
  file.SetMp3Encoder(LameEnc);
}

void TFormMain::SetupOggOutput(TAudioFile2& file) {
  if (GlobalVars.OutputOGGType == 0) {
    const int rates[] = {64, 96, 128, 160, 192, 256, 320};
    const int preset = GlobalVars.OutputOGGPresets;
    if (preset > 6) return;
    file.SetOggFormat(44100, preset == 0 ? 1 : 2, rates[preset], 0, 0, -1);
  } else if (GlobalVars.OutputOGGType == 1) {
    const int channels = ModeToChannels(GlobalVars.OutputOGGMode);
    if (GlobalVars.OutputOGGABR)
      file.SetOggFormat(44100, channels, OggABRBitRateOf(GlobalVars.OutputOGGABRBitRate), 0, 0, -1);
    else
      file.SetOggFormat(44100, channels, 0, 0, 0, static_cast<std::int16_t>(GlobalVars.OutputOGGQualityValue * 10));
  }
}

void TFormMain::SetupWmaOutput(TAudioFile2& file) {
  const int profiles[] = {36, 23, 16, 13, 11, 10, 8};
  if (GlobalVars.OutputWMAPresets < 7) file.SetWmaPreset(profiles[GlobalVars.OutputWMAPresets]);
}

}  // namespace pvx::recorder
