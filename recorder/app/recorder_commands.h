// The recording and playback commands that the schedule and the hot keys run; the main window carries them
// out.
#pragma once

namespace pvx::recorder {

class TRecorderCommands {
public:
  virtual ~TRecorderCommands() = default;

  // Playback runs or is paused.
  virtual bool PlaybackActive() const = 0;
  virtual void StopPlayback() = 0;
  // Names a new recording (asking when the settings say so) and starts it.
  virtual void NewRecording() = 0;
  // Ends the recording that runs or is paused; on an idle recorder only the status is reset.
  virtual void StopRecording() = 0;
  // The record command: idle starts a new recording, recording stops it, paused continues it.
  virtual void RecordCommand() = 0;
  // The record-stop command: ends a recording, or else stops playback.
  virtual void RecordStopCommand() = 0;
};

}  // namespace pvx::recorder
