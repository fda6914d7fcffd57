// Playback of the selected recording: blocks of 200 ms from the file server to the player, the position
// slider and the time label.
#include <QAction>
#include <QLabel>
#include <QSlider>
#include <cmath>
#include <filesystem>

#include "platform/os/file_names.h"
#include "recorder/app/form_main.h"
#include "recorder/app/recorder_funcs.h"

namespace pvx::recorder {

namespace {

constexpr int kBlockMs = 200;

// The platform's MulDiv: a * b / c rounded to the nearest, halves away from zero, without overflow.
std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (c == 0) return -1;
  return std::llround(static_cast<long double>(a) * b / c);
}

}  // namespace

void TFormMain::ActionPlayExecute() {
  const std::string fileName = GetSelectedFile();
  if (fileName.empty()) return;
  StartPlayback(fileName);
  UpdateActions();
}

void TFormMain::ActionPlayPauseExecute() {
  if (FPlaying) {
    PausePlayback();
    UpdateActions();
  } else {
    ActionPlayExecute();
  }
}

void TFormMain::ActionPlayStopExecute() {
  StopPlayback();
  LabelTime->setText("0:00:00");
  UpdateActions();
}

void TFormMain::StartPlayback(const std::string& fileName) {
  if (FPlaying) return;
  if (FPlayPaused) {
    AudioFile->Seek(FPlayOffset, TAudioFile2::kSeekFromStart);
  } else {
    FPlayOffset = 0;
    // A file without sound to decode (empty, damaged, not audio at all) is said, not passed over in silence;
    // one that is gone is said to be gone.
    if (!AudioFile->OpenRead(PathToWide(fileName), 0, 1) || AudioFile->OpenError() != 0 || AudioFile->Length() == 0) {
      StopPlayback();
      std::error_code error;
      const QString name = QString::fromStdString(fileName);
      ShowMessage(std::filesystem::exists(fileName, error)
                      ? QString("The file \"%1\" cannot be played: it holds no sound this program can read (it may "
                                "be empty, damaged or not a sound file).")
                            .arg(name)
                      : QString("The file \"%1\" is missing: it was moved, renamed or deleted after it was listed.")
                            .arg(name),
                  QMessageBox::Warning);
      return;
    }
    AudioPlayer.SetFormat(AudioFile->SampleRate(), AudioFile->Channels());
    FPlayBlockSize = AudioPlayer.BytesForMs(kBlockMs);
    FPlayOffset = AudioFile->Seek(MulDiv(SliderPlay->value(), AudioFile->Length(), 100), TAudioFile2::kSeekFromStart);
  }
  AudioPlayer.Play();
  if (AudioPlayer.LastError() != 0) {
    AudioFile->Close();
    return;
  }
  FPlaying = true;
  FPlayPaused = false;
  FeedPlayerBlock();
  FeedPlayerBlock();
  SliderPlay->setEnabled(true);
  RunServerPump();
}

void TFormMain::PausePlayback() {
  if (!FPlaying) return;
  FPlayPaused = true;
  FPlaying = false;
  FPlayOffset += AudioPlayer.Position();
  // The player holds its stream, so that the resume sounds at once.
  AudioPlayer.Pause();
}

void TFormMain::StopPlayback() {
  AudioPlayer.Stop();
  AudioFile->Close();
  FPlaying = false;
  FPlayPaused = false;
  SliderPlay->setValue(0);
  FPlayOffset = 0;
}

void TFormMain::FeedPlayerBlock() { AudioPlayer.QueueBlock(AudioFile->ReadBlock(FPlayBlockSize)); }

void TFormMain::PlayerTimer(std::int64_t samples) {
  const std::int64_t position = samples + FPlayOffset;
  const std::int64_t length = AudioFile->Length();
  if (!FSliderDragging && length > 0)
    SliderPlay->setValue(static_cast<int>(std::min<std::int64_t>(100, MulDiv(position, 100, length))));
  LabelTime->setText(QString::fromStdString(
      MillisecondsToText(static_cast<std::int32_t>(AudioPlayer.SamplesToMs(position)))));
}

void TFormMain::SliderPlayMouseDown() { FSliderDragging = true; }

void TFormMain::SliderPlayMouseUp() {
  FSliderDragging = false;
  if (!FPlaying && !FPlayPaused) return;
  // The stream stays, emptied of the sound before the jump.
  AudioPlayer.Pause();
  FPlayOffset =
      AudioFile->Seek(MulDiv(SliderPlay->value(), AudioFile->Length(), 100), TAudioFile2::kSeekFromStart);
  // A paused run goes on from the new place when it is resumed.
  if (FPlayPaused) {
    PlayerTimer(0);
    return;
  }
  AudioPlayer.Play();
  FeedPlayerBlock();
  FeedPlayerBlock();
}

}  // namespace pvx::recorder
