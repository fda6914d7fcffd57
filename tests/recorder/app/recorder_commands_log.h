// A stand-in for the main window's recording commands that writes down what it is asked to do.
#pragma once

#include <string>
#include <vector>

#include "recorder/app/recorder_commands.h"

namespace pvx::recorder::test {

// Takes the place of the recorder behind the command interface, with two flags as its whole state.
// The commands that start, stop or toggle something update a flag and append a fixed text to Log,
// so a test can compare the exact order of calls. Tests may also set the flags directly, which
// leaves no entry.
class TCommandLog : public TRecorderCommands {
public:
  bool PlaybackActive() const override { return Playing; }
  void StopPlayback() override {
    Playing = false;
    Log.push_back("stop playback");
  }
  bool RecordingActive() const override { return Recording; }
  // Both schedule notices drop their times and leave the flags unchanged.
  void ScheduledStartWaits(std::int64_t) override { Log.push_back("scheduled start waits"); }
  void ScheduledStartMissed(std::int64_t, std::int64_t) override { Log.push_back("scheduled start missed"); }
  void NewRecording() override {
    Recording = true;
    Log.push_back("new recording");
  }
  void StopRecording() override {
    Recording = false;
    Log.push_back("stop recording");
  }
  void RecordCommand() override {
    Recording = !Recording;
    Log.push_back("record");
  }
  void RecordStopCommand() override {
    // Logged even when nothing is recording.
    Recording = false;
    Log.push_back("record stop");
  }

  bool Playing = false;
  bool Recording = false;
  std::vector<std::string> Log;
};

}  // namespace pvx::recorder::test
