// The recording and playback commands that the schedule and the hot keys run; the main window carries them
// out.
#pragma once

#include <cstdint>

namespace pvx::recorder {

class TRecorderCommands {
public:
  virtual ~TRecorderCommands() = default;

  // Playback runs or is paused.
  virtual bool PlaybackActive() const = 0;
  virtual void StopPlayback() = 0;
  // A recording runs or is paused.
  virtual bool RecordingActive() const = 0;
  // Starts a new recording unattended: named by the date and time, asking nothing.
  virtual void NewRecording() = 0;
  // Tells the user that a scheduled recording waits for the running one to end, until the stop moment
  // (seconds since 1970 UTC).
  virtual void ScheduledStartWaits(std::int64_t stopAt) = 0;
  // Tells the user that the scheduled recording of the span (seconds since 1970 UTC) was not started: its
  // start had passed before the schedule was being checked.
  virtual void ScheduledStartMissed(std::int64_t startAt, std::int64_t stopAt) = 0;
  // Ends the recording that runs or is paused; on an idle recorder only the status is reset.
  virtual void StopRecording() = 0;
  // The record command: idle starts a new recording, recording stops it, paused continues it.
  virtual void RecordCommand() = 0;
  // The record-stop command: ends a recording, or else stops playback.
  virtual void RecordStopCommand() = 0;
};

}  // namespace pvx::recorder
