#include "recorder/app/recording_schedule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "recorder/app/schedule_texts.h"
#include "tests/recorder/app/recorder_commands_log.h"

namespace pvx::recorder {
namespace {

// Checks under a fixed time zone, with a clock the test sets.
class ScheduleTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    fOldZone = zone ? zone : "";
    fHadZone = zone != nullptr;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    if (fHadZone)
      ::setenv("TZ", fOldZone.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

  // Seconds of 2026-<month>-<day> hh:mm:ss UTC; 12 December 2026 is a Saturday.
  static std::int64_t At(int day, int hours, int minutes, int seconds, int month = 12) {
    std::tm fields{};
    fields.tm_year = 126;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hours;
    fields.tm_min = minutes;
    fields.tm_sec = seconds;
    return std::int64_t(timegm(&fields));
  }

  // Checks four times a second from first to last (whole seconds), writing the second of each command.
  void Run(std::int64_t first, std::int64_t last) {
    for (std::int64_t second = first; second <= last; ++second)
      for (int quarter = 0; quarter < 4; ++quarter) Check(second);
  }
  void Check(std::int64_t second) {
    fNow = second;
    const std::size_t before = fCommands.Log.size();
    fSchedule.CheckSchedule();
    for (std::size_t i = before; i < fCommands.Log.size(); ++i) fCommands.Log[i] += " at " + Clock(second);
  }
  static std::string Clock(std::int64_t second) {
    const std::time_t moment = std::time_t(second);
    std::tm fields{};
    gmtime_r(&moment, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%d %H:%M:%S", &fields);
    return text;
  }

  TGlobalVars fVars = [] {
    TGlobalVars vars;
    vars.OP_EnableSchRecording = true;
    vars.OP_SchDate = 1;
    vars.OP_SchDateOnce = "2026-12-14";
    vars.OP_SchTimeStartAt = "10:00:00";
    vars.OP_SchTimeStopAt = "10:00:05";
    return vars;
  }();
  test::TCommandLog fCommands;
  std::int64_t fNow = 0;
  TRecordingSchedule fSchedule{fVars, fCommands, [this] { return fNow; }};

private:
  std::string fOldZone;
  bool fHadZone = false;
};

using Log = std::vector<std::string>;

TEST_F(ScheduleTest, DailyStartsAndStopsOnceEachDay) {
  Run(At(12, 9, 59, 55), At(12, 10, 0, 10));
  Run(At(13, 9, 59, 55), At(13, 10, 0, 10));
  EXPECT_EQ(fCommands.Log, (Log{"new recording at 12 10:00:00", "stop recording at 12 10:00:05",
                                "new recording at 13 10:00:00", "stop recording at 13 10:00:05"}));
}

TEST_F(ScheduleTest, OnceRecordsOnItsDateOnly) {
  fVars.OP_SchDate = 0;
  for (int day = 12; day <= 16; ++day) Run(At(day, 9, 59, 58), At(day, 10, 0, 6));
  EXPECT_EQ(fCommands.Log, (Log{"new recording at 14 10:00:00", "stop recording at 14 10:00:05"}));
}

TEST_F(ScheduleTest, WeeklyRecordsOnItsWeekdayOnly) {
  const struct {
    int weekday;
    int day;
  } cases[] = {{0, 13}, {1, 14}, {5, 18}, {6, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weekday);
    fVars.OP_SchDate = 2;
    fVars.OP_SchDateWeekly = c.weekday;
    fCommands.Log.clear();
    for (int day = 12; day <= 18; ++day) Run(At(day, 9, 59, 58), At(day, 10, 0, 6));
    const std::string day = std::to_string(c.day);
    EXPECT_EQ(fCommands.Log, (Log{"new recording at " + day + " 10:00:00", "stop recording at " + day + " 10:00:05"}));
  }
}

// Playing is stopped only while a scheduled recording is due or runs: before the start and after the stop
// the player is left alone, on the scheduled day as on any other.
TEST_F(ScheduleTest, ThePlayerGivesWayOnlyWhileAScheduledRecordingIsDueOrRuns) {
  fVars.OP_SchDate = 0;
  const auto playAndCheck = [this](std::int64_t second) {
    fCommands.Playing = true;
    Check(second);
  };
  playAndCheck(At(13, 10, 0, 2));   // another day, inside the times
  playAndCheck(At(14, 9, 59, 59));  // the day, before the start
  playAndCheck(At(14, 10, 0, 0));   // the start: the player stops before the recording begins
  fCommands.Recording = false;      // stopped by hand: the span is still the schedule's
  playAndCheck(At(14, 10, 0, 3));
  playAndCheck(At(14, 10, 0, 5));   // the stop time
  playAndCheck(At(14, 10, 0, 6));
  playAndCheck(At(14, 15, 0, 0));   // later that day
  playAndCheck(At(15, 10, 0, 2));
  EXPECT_TRUE(fCommands.Playing);
  EXPECT_EQ(fCommands.Log, (Log{"stop playback at 14 10:00:00", "new recording at 14 10:00:00",
                                "stop playback at 14 10:00:03", "stop recording at 14 10:00:05"}));
}

TEST_F(ScheduleTest, TheStopTimeEndsOnlyARecordingTheScheduleStarted) {
  // Checks that begin inside the span say that its start passed, and stop nothing.
  Check(At(12, 10, 0, 3));
  Run(At(12, 10, 0, 4), At(12, 10, 0, 6));
  EXPECT_EQ(fCommands.Log, Log{"scheduled start missed at 12 10:00:03"});
  // Ended without word to the schedule: the stop time still runs the stop once, on an idle recorder.
  Run(At(13, 10, 0, 0), At(13, 10, 0, 2));
  fCommands.Recording = false;
  Run(At(13, 10, 0, 3), At(13, 10, 0, 8));
  EXPECT_EQ(fCommands.Log, (Log{"scheduled start missed at 12 10:00:03", "new recording at 13 10:00:00",
                                "stop recording at 13 10:00:05"}));
}

// A start that comes while a recording runs (one started by hand) waits for it to end, says so once, and
// starts then; one that ends after the stop time leaves nothing to start.
TEST_F(ScheduleTest, AStartWaitsForTheRecordingRunning) {
  fCommands.Recording = true;
  Run(At(12, 9, 59, 59), At(12, 10, 0, 2));
  fCommands.Recording = false;
  Run(At(12, 10, 0, 3), At(12, 10, 0, 6));
  fCommands.Recording = true;
  Run(At(13, 9, 59, 59), At(13, 10, 0, 5));
  fCommands.Recording = false;
  Run(At(13, 10, 0, 6), At(13, 10, 0, 8));
  EXPECT_EQ(fCommands.Log, (Log{"scheduled start waits at 12 10:00:00", "new recording at 12 10:00:03",
                                "stop recording at 12 10:00:05", "scheduled start waits at 13 10:00:00"}));
}

// The cases where matching the exact seconds would record forever or start at the wrong time.
TEST_F(ScheduleTest, MissedSecondsNeitherLoseTheStopNorStartLate) {
  const struct {
    const char* name;
    const char* start;
    const char* stop;
    std::vector<std::int64_t> checks;
    Log expected;
  } cases[] = {
      {"stop time before the start time schedules nothing", "10:00:05", "10:00:00",
       {At(12, 10, 0, 0), At(12, 10, 0, 5), At(12, 10, 0, 6)}, {}},
      {"equal times schedule nothing", "10:00:00", "10:00:00", {At(12, 9, 59, 59), At(12, 10, 0, 0)}, {}},
      {"started inside the span after the start passed while the program was closed", "10:00:00", "10:00:05",
       {At(12, 10, 0, 3), At(12, 10, 0, 5), At(12, 10, 0, 6)}, {"scheduled start missed at 12 10:00:03"}},
      {"the start second skipped by a busy machine", "10:00:00", "10:00:05",
       {At(12, 9, 59, 59), At(12, 10, 0, 2), At(12, 10, 0, 5)},
       {"new recording at 12 10:00:02", "stop recording at 12 10:00:05"}},
      {"the machine asleep through the stop", "10:00:00", "10:00:05",
       {At(12, 10, 0, 0), At(12, 10, 0, 1), At(12, 14, 30, 0)},
       {"new recording at 12 10:00:00", "stop recording at 12 14:30:00"}},
      {"asleep through midnight", "23:59:50", "23:59:59",
       {At(12, 23, 59, 50), At(13, 7, 0, 0), At(13, 7, 0, 1)},
       {"new recording at 12 23:59:50", "stop recording at 13 07:00:00"}},
      {"asleep through the whole span", "10:00:00", "10:00:05", {At(12, 9, 59, 59), At(12, 11, 0, 0)}, {}},
      {"texts not in the fixed form", "10:00", "10:00:05", {At(12, 9, 59, 59), At(12, 10, 0, 0)}, {}},
      {"the clock set back during the span", "10:00:00", "10:00:05",
       {At(12, 10, 0, 0), At(12, 9, 0, 0), At(12, 9, 59, 59), At(12, 10, 0, 0), At(12, 10, 0, 5)},
       {"new recording at 12 10:00:00", "stop recording at 12 10:00:05"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fVars.OP_SchTimeStartAt = c.start;
    fVars.OP_SchTimeStopAt = c.stop;
    test::TCommandLog commands;
    TRecordingSchedule schedule(fVars, commands, [this] { return fNow; });
    for (std::int64_t check : c.checks) {
      fNow = check;
      const std::size_t before = commands.Log.size();
      schedule.CheckSchedule();
      for (std::size_t i = before; i < commands.Log.size(); ++i) commands.Log[i] += " at " + Clock(check);
    }
    EXPECT_EQ(commands.Log, c.expected);
  }
}

// The user stops the scheduled take and records by hand: the stop time leaves the take by hand alone, and
// checks resumed inside the span say once that its start passed.
TEST_F(ScheduleTest, TheStopTimeLeavesATakeByHandAfterAScheduledOneWasStopped) {
  Run(At(12, 10, 0, 0), At(12, 10, 0, 1));
  fCommands.StopRecording();
  fSchedule.RecordingEnded();
  fCommands.RecordCommand();
  Run(At(12, 10, 0, 2), At(12, 10, 0, 6));
  fSchedule.ResumeChecks();
  fCommands.Recording = false;
  Run(At(12, 10, 0, 3), At(12, 10, 0, 4));
  EXPECT_EQ(fCommands.Log, (Log{"new recording at 12 10:00:00", "stop recording", "record",
                                "scheduled start missed at 12 10:00:03"}));
  EXPECT_FALSE(fSchedule.ScheduledRecording());
}

TEST_F(ScheduleTest, ARunningScheduledRecordingStopsAtItsTimeWhateverTheSettingsBecome) {
  Run(At(12, 10, 0, 0), At(12, 10, 0, 1));
  fVars.OP_EnableSchRecording = false;
  fVars.OP_SchTimeStopAt = "09:00:00";
  Run(At(12, 10, 0, 2), At(12, 10, 0, 6));
  EXPECT_EQ(fCommands.Log, (Log{"new recording at 12 10:00:00", "stop recording at 12 10:00:05"}));
  EXPECT_FALSE(fSchedule.ScheduledRecording());
}

TEST_F(ScheduleTest, TimesAreWallClockTimesOfTheDayInItsOwnOffset) {
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  fVars.OP_SchTimeStopAt = "11:00:00";
  // Summer time on 24 October 2026, winter time from the early hours of the 25th.
  const struct {
    std::int64_t moment;
    std::int64_t start;
  } cases[] = {{At(24, 12, 0, 0, 10), At(24, 8, 0, 0, 10)}, {At(25, 12, 0, 0, 10), At(25, 9, 0, 0, 10)}};
  for (const auto& c : cases) {
    const auto span = ScheduledSpanOfDay(fVars, c.moment);
    ASSERT_TRUE(span.has_value());
    EXPECT_EQ(span->Start, c.start);
    EXPECT_EQ(span->Stop - span->Start, 3600);
  }
}

TEST(ScheduleTexts, ReadTheFixedFormsOnly) {
  EXPECT_EQ(ParseShortDate("2026-12-12"), (TScheduleDate{2026, 12, 12}));
  EXPECT_EQ(ParseShortDate("2028-02-29"), (TScheduleDate{2028, 2, 29}));
  for (const char* bad : {"2026-02-29", "2026-13-01", "2026-12-1", "12/12/2026", "2026-12-12 ", "", "2026-1a-12"})
    EXPECT_FALSE(ParseShortDate(bad).has_value()) << bad;
  EXPECT_EQ(ParseLongTime("00:00:00"), 0);
  EXPECT_EQ(ParseLongTime("23:59:59"), 86399);
  EXPECT_EQ(ParseLongTime("09:05:07"), 9 * 3600 + 5 * 60 + 7);
  for (const char* bad : {"24:00:00", "10:60:00", "10:00:60", "10:00", "9:05:07", "10:00:00 PM", "", "1a:00:00"})
    EXPECT_FALSE(ParseLongTime(bad).has_value()) << bad;
  std::tm fields{};
  fields.tm_year = 126;
  fields.tm_mon = 0;
  fields.tm_mday = 5;
  fields.tm_hour = 7;
  fields.tm_min = 8;
  fields.tm_sec = 9;
  EXPECT_EQ(ParseShortDate(ShortDateText(fields)), (TScheduleDate{2026, 1, 5}));
  EXPECT_EQ(ParseLongTime(LongTimeText(fields)), 7 * 3600 + 8 * 60 + 9);
}

}  // namespace
}  // namespace pvx::recorder
