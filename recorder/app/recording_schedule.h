// Recording on a schedule: once on a date, daily, or weekly on a weekday, between a start and a stop time of
// that day. The main window checks it four times a second.
//
// A recording starts when a check finds that the start time has come since the previous check (the first
// check covers only its own second), and only while the stop time has not come yet; a skipped second still
// starts it, but a start that passed while the program was closed (or the schedule off) is not made up for:
// the user is told so instead. A recording the schedule started ends at the first check at or after its
// stop moment, fixed when it started, so that a missed stop second, a clock that jumps, or settings changed
// meanwhile can never let it run on; one the user stopped by hand is over, and a take started by hand after
// it runs until the user stops it. A stop time not later than the start time, or texts that are not in the
// fixed form, schedule nothing. A start that comes while a recording runs (one started by hand) does not cut
// it: the scheduled recording waits for it to end, and starts then unless the stop time has come.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "recorder/app/global_vars.h"
#include "recorder/app/recorder_commands.h"

namespace pvx::recorder {

// The moment of a check, in seconds since 1970 UTC.
using TScheduleClock = std::function<std::int64_t()>;

// The real clock.
std::int64_t SystemClockSeconds();

// Today's scheduled span as seconds since 1970 UTC, when the settings schedule the day of the moment and
// their stop time is later than their start time.
struct TScheduleSpan {
  std::int64_t Start = 0;
  std::int64_t Stop = 0;
};
std::optional<TScheduleSpan> ScheduledSpanOfDay(const TGlobalVars& vars, std::int64_t moment);

class TRecordingSchedule {
public:
  TRecordingSchedule(const TGlobalVars& vars, TRecorderCommands& commands, TScheduleClock clock = SystemClockSeconds);

  // One check of the schedule.
  void CheckSchedule();
  // The checks were paused (the schedule was off): the next one covers only its own second, as the first.
  void ResumeChecks() { fLastCheck.reset(); }

  // The running recording was started by the schedule, which will stop it.
  bool ScheduledRecording() const { return fScheduledRecording; }
  // A recording ended, however: a take started afterwards is the user's, which the stop time leaves alone.
  void RecordingEnded() { fScheduledRecording = false; }

private:
  const TGlobalVars& fVars;
  TRecorderCommands& fCommands;
  TScheduleClock fClock;
  std::optional<std::int64_t> fLastCheck;
  bool fScheduledRecording = false;
  std::int64_t fStopAt = 0;
  // The start moment of the span whose recording waits for the running one.
  std::optional<std::int64_t> fWaitingFrom;
};

}  // namespace pvx::recorder
