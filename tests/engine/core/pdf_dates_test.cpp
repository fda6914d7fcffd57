#include "engine/core/pdf_dates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <string>

namespace pvx {
namespace {

// Runs each test in a chosen time zone and restores the process's zone afterwards.
class PDFDates : public ::testing::Test {
protected:
  void SetUp() override {
    if (const char* zone = std::getenv("TZ")) fSavedZone = zone;
  }
  void TearDown() override {
    if (fSavedZone)
      setenv("TZ", fSavedZone->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  static void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  static std::string LocalStamp(std::time_t when) {
    std::tm fields{};
    localtime_r(&when, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &fields);
    return text;
  }

private:
  std::optional<std::string> fSavedZone;
};

TEST_F(PDFDates, DateNowCarriesTheLocalTimeAndZone) {
  const struct {
    const char* zone;
    const char* suffix;  // nullptr: either offset of a zone with daylight-saving time
  } cases[] = {
      {"UTC", "Z"},
      {"Asia/Kolkata", "+05'30'"},
      {"EST5", "-05'00'"},
      {"<-0330>3:30", "-03'30'"},
      {"<+1245>-12:45", "+12'45'"},
      {"America/New_York", nullptr},
  };
  const std::regex format(R"(D:\d{14}(Z|[+-]\d\d'\d\d'))");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    UseZone(c.zone);
    const std::time_t before = std::time(nullptr);
    const std::string date = PDFDateNow();
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(std::regex_match(date, format)) << date;
    const std::string suffix = date.size() > 16 ? date.substr(16) : "";
    if (c.suffix) {
      EXPECT_EQ(suffix, c.suffix);
      // Fixed offsets: the local time lies between the clock readings taken around the call.
      const std::string stamp = date.substr(2, 14);
      EXPECT_LE(LocalStamp(before), stamp);
      EXPECT_GE(LocalStamp(after), stamp);
    } else {
      EXPECT_TRUE(suffix == "-05'00'" || suffix == "-04'00'") << suffix;
    }
  }
}

TEST_F(PDFDates, NowDateTimeCountsDaysSince1899InLocalTime) {
  UseZone("Asia/Kolkata");
  const double expected = (static_cast<double>(std::time(nullptr)) + 5.5 * 3600) / 86400.0 + 25569;
  EXPECT_NEAR(NowDateTime(), expected, 5.0 / 86400);
}

TEST_F(PDFDates, MillisecondsSinceReadsTheRecordAsLocalOrUTC) {
  for (const char* zone : {"UTC", "Asia/Kolkata", "America/New_York"}) {
    SCOPED_TRACE(zone);
    UseZone(zone);
    const std::time_t past = std::time(nullptr) - 100;
    for (bool isUTC : {false, true}) {
      std::tm fields{};
      if (isUTC)
        gmtime_r(&past, &fields);
      else
        localtime_r(&past, &fields);
      const TSystemTime record{fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                               fields.tm_min,         fields.tm_sec,     250};
      const std::int64_t elapsed = MillisecondsSince(record, isUTC);
      EXPECT_GE(elapsed, 99750) << isUTC;
      EXPECT_LT(elapsed, 99750 + 60000) << isUTC;
    }
  }
}

TEST_F(PDFDates, MillisecondsSinceFutureAndInvalidRecords) {
  UseZone("UTC");
  const TSystemTime future{2999, 1, 1, 0, 0, 0, 0};
  EXPECT_LT(MillisecondsSince(future, true), 0);
  const TSystemTime epoch{1970, 1, 1, 0, 0, 0, 0};
  EXPECT_GT(MillisecondsSince(epoch, true), 1'600'000'000'000LL);
  EXPECT_EQ(MillisecondsSince(TSystemTime{}, true), 0);
  EXPECT_EQ(MillisecondsSince(TSystemTime{2147483647, 2147483647, 2147483647, 2147483647, 2147483647, 2147483647,
                                          2147483647},
                              false),
            0);
  // Fields beyond their ranges carry over instead of overflowing.
  const TSystemTime carried{2000, 1, 2147483647, 2147483647, 2147483647, 2147483647, 2147483647};
  MillisecondsSince(carried, true);
  MillisecondsSince(carried, false);
}

}  // namespace
}  // namespace pvx
