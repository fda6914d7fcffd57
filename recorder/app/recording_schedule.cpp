#include "recorder/app/recording_schedule.h"

#include <ctime>

#include "platform/os/local_time.h"
#include "recorder/app/schedule_texts.h"

namespace pvx::recorder {

namespace {

constexpr std::uint8_t kOnce = 0;
constexpr std::uint8_t kDaily = 1;
constexpr std::uint8_t kWeekly = 2;

bool IsScheduledDay(const TGlobalVars& vars, const std::tm& day) {
  switch (vars.OP_SchDate) {
    case kOnce: {
      const auto date = ParseShortDate(vars.OP_SchDateOnce);
      return date && *date == TScheduleDate{day.tm_year + 1900, day.tm_mon + 1, day.tm_mday};
    }
    case kDaily:
      return true;
    case kWeekly:
      return day.tm_wday == vars.OP_SchDateWeekly;
    default:
      return false;
  }
}

// The moment of a time of day on the day of the given calendar fields, by the local time rules.
std::int64_t MomentOfDay(std::tm day, int secondsOfDay) {
  day.tm_hour = secondsOfDay / 3600;
  day.tm_min = secondsOfDay / 60 % 60;
  day.tm_sec = secondsOfDay % 60;
  day.tm_isdst = -1;
  return std::int64_t(std::mktime(&day));
}

}  // namespace

std::int64_t SystemClockSeconds() { return std::int64_t(std::time(nullptr)); }

std::optional<TScheduleSpan> ScheduledSpanOfDay(const TGlobalVars& vars, std::int64_t moment) {
  const std::tm day = LocalTimeOf(moment);
  const auto start = ParseLongTime(vars.OP_SchTimeStartAt), stop = ParseLongTime(vars.OP_SchTimeStopAt);
  if (!start || !stop || *stop <= *start || !IsScheduledDay(vars, day)) return std::nullopt;
  return TScheduleSpan{MomentOfDay(day, *start), MomentOfDay(day, *stop)};
}

TRecordingSchedule::TRecordingSchedule(const TGlobalVars& vars, TRecorderCommands& commands, TScheduleClock clock)
    : fVars(vars), fCommands(commands), fClock(std::move(clock)) {}

void TRecordingSchedule::CheckSchedule() {
  const std::int64_t now = fClock();
  const bool firstCheck = !fLastCheck;
  const std::int64_t previous = fLastCheck.value_or(now - 1);
  fLastCheck = now;

  const auto span = fVars.OP_EnableSchRecording ? ScheduledSpanOfDay(fVars, now) : std::nullopt;
  if (fScheduledRecording && now >= fStopAt) {
    fScheduledRecording = false;
    fCommands.StopRecording();
    return;
  }
  // The player gives way while a scheduled recording is due or runs, and only then: before the start and
  // after the stop the day is the user's.
  const bool due = span && span->Start <= now && now < span->Stop;
  if ((due || fScheduledRecording) && fCommands.PlaybackActive()) fCommands.StopPlayback();
  if (!due || fScheduledRecording) return;
  if (previous >= span->Start && fWaitingFrom != span->Start) {
    // The start passed before the checks began: it is not made up for, but the user hears of it.
    if (firstCheck) fCommands.ScheduledStartMissed(span->Start, span->Stop);
    return;
  }
  if (fCommands.RecordingActive()) {
    if (fWaitingFrom == span->Start) return;
    fWaitingFrom = span->Start;
    fCommands.ScheduledStartWaits(span->Stop);
    return;
  }
  fWaitingFrom.reset();
  // Set before the start, so that checks made while it runs (a message it shows) do not start it again.
  fScheduledRecording = true;
  fStopAt = span->Stop;
  fCommands.NewRecording();
  // A start that made no recording (its file could not be made) leaves nothing for the stop time to end: a
  // take the user starts afterwards is the user's.
  if (!fCommands.RecordingActive()) fScheduledRecording = false;
}

}  // namespace pvx::recorder
