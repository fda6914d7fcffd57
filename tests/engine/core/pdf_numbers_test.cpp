#include "engine/core/pdf_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace pvx {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(PDFTextToFloat, ReadsNumbersAndRejectsOtherTexts) {
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"12", 12},
      {"-12", -12},
      {"-.5", -0.5},
      {".5", 0.5},
      {"5.", 5},
      {"-0.5", -0.5},
      {"  7.25 \n", 7.25},
      {"", 0},
      {"-", 0},
      {"--5", 0},
      {"3.14abc", 0},
      {"1-2", 0},
      {"1.2.3", 0},
      {"+1", 0},
      {"1e5", 0},
      // Digits past the ninth fraction digit are dropped, not rounded.
      {"1.2345678912", 1.234567891},
      {"0.9999999999", 0.999999999},
      // The kept text is converted with correct rounding, not as integer + fraction / 10^k.
      {"174.53377141", 174.53377141},
      {"6.477430456", 6.477430456},
      {"0.1", 0.1},
      // Integer parts beyond 64 bits keep their value.
      {"99999999999999999999", 1e20},
      {"-18446744073709551616.5", -18446744073709551616.5},
  };
  for (const auto& c : cases) EXPECT_EQ(PDFTextToFloat(c.text), c.expected) << '"' << c.text << '"';
}

TEST(PDFTextToFloat, ZeroIsNeverNegative) {
  for (const char* text : {"-0", "-0.0", "-.000", "-"}) EXPECT_FALSE(std::signbit(PDFTextToFloat(text))) << text;
}

TEST(IsNumberText, AcceptsOnlyDigitsOnePointAndALeadingMinus) {
  const struct {
    const char* text;
    bool expected;
  } cases[] = {
      {"", true},   {"   ", true},   {"12", true},   {"-1.5", true}, {" -1.5 ", true}, {"--1", true},
      {".", true},  {"1-", false},   {"1-2", false}, {"1.2.", false}, {"1 2", false},  {"+1", false},
      {"1e3", false}, {"0x10", false}, {"1,5", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNumberText(c.text), c.expected) << '"' << c.text << '"';
}

TEST(FloatToPDFText, RoundsHalfAwayFromZeroAndDropsTrailingZeros) {
  const struct {
    std::int32_t decimals;
    double value;
    const char* expected;
  } cases[] = {
      {4, 612, "612"},
      {4, 0.5, "0.5"},
      {4, 0.333333, "0.3333"},
      {4, -1.5, "-1.5"},
      {4, 2.00004, "2"},
      {4, 1.23456, "1.2346"},
      {4, 9.99996, "10"},
      {4, -9.99996, "-10"},
      {4, 999.99999, "1000"},
      // Exact ties round away from zero; values just below a tie round down.
      {4, 0.03125, "0.0313"},
      {4, -0.03125, "-0.0313"},
      {0, 2.5, "3"},
      {0, -2.5, "-3"},
      {2, 1.005, "1"},  // 1.00499999999999989...
      {4, 1.00005, "1.0001"},  // 1.00005000000000010...
      {4, 0.00005, "0.0001"},
      {8, 0.1, "0.1"},
      {20, 0.1, "0.10000000000000000555"},
      {-3, 7.6, "8"},
      {4, 1e20, "100000000000000000000"},
      // Never "-0", and values that are not numbers give "0".
      {4, -0.0, "0"},
      {4, -0.00001, "0"},
      {0, -0.4, "0"},
      {4, kNaN, "0"},
      {4, kInfinity, "0"},
      {4, -kInfinity, "0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToPDFText(c.decimals, c.value), c.expected) << c.decimals << " decimals of " << c.value;
}

TEST(FloatToPDFText, HandlesTheLongestExpansions) {
  const std::string largest = FloatToPDFText(2, std::numeric_limits<double>::max());
  EXPECT_EQ(largest.size(), 309u);
  EXPECT_EQ(largest.substr(0, 17), "17976931348623157");
  const std::string smallest = FloatToPDFText(2000, std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(smallest.size(), 2u + 1074u);
  EXPECT_EQ(smallest.substr(0, 10), "0.00000000");
  EXPECT_EQ(smallest.substr(smallest.size() - 6), "265625");
  EXPECT_EQ(FloatToPDFText(4, std::numeric_limits<double>::denorm_min()), "0");
}

TEST(FloatToPDFText, ReadsBackThroughPDFTextToFloat) {
  for (double value : {0.0, 1.0, -1.0, 0.25, 612.0, 792.5, -12345.6789, 0.0001})
    EXPECT_EQ(PDFTextToFloat(FloatToPDFText(4, value)), value) << value;
}

TEST(IntegerTexts, ConvertWithDefaultsAndErrors) {
  const struct {
    const char* text;
    bool valid;
    std::int32_t value;
  } cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"-42", true, -42},
      {"+42", true, 42},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
      {"$ff", true, 255},
      {"$7FFFFFFF", true, 2147483647},
      {"$FFFFFFFF", true, -1},
      {"-$10", true, -16},
      {"", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"$100000000", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1.0", false, 0},
      {"12a", false, 0},
      {"--1", false, 0},
      {"0x10", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(TextToIntDef(c.text, -99), c.valid ? c.value : -99);
    if (c.valid)
      EXPECT_EQ(TextToInt(c.text), c.value);
    else
      EXPECT_THROW(TextToInt(c.text), std::invalid_argument);
  }
}

TEST(IntegerTexts, SixtyFourBitConversion) {
  EXPECT_EQ(TextToInt64Def("9223372036854775807", 0), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(TextToInt64Def("-9223372036854775808", 0), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(TextToInt64Def("9223372036854775808", 5), 5);
  EXPECT_EQ(TextToInt64Def("4294967296", 0), 4294967296LL);
  EXPECT_EQ(TextToInt64Def("$FFFFFFFFFFFFFFFF", 0), -1);
  EXPECT_EQ(TextToInt64Def("x", 7), 7);
}

TEST(IntegerTexts, FormatDecimalPaddedAndHexadecimal) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntToPaddedText(42, 10), "0000000042");
  EXPECT_EQ(IntToPaddedText(-1, 5), "00000");
  EXPECT_EQ(IntToPaddedText(123456, 3), "123456");
  EXPECT_EQ(IntToPaddedText(5, 0), "5");
  EXPECT_EQ(IntToPaddedText(-5, -2), "");
  EXPECT_EQ(IntToHexText(255, 4), "00FF");
  EXPECT_EQ(IntToHexText(0xABCDEF, 2), "ABCDEF");
  EXPECT_EQ(IntToHexText(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHexText(0, 0), "0");
  EXPECT_EQ(TextToInt("$" + IntToHexText(-123456, 8)), -123456);
}

TEST(FloatToText, FifteenSignificantDigitsFixedOrExponent) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {45000.5, "45000.5"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {999999999999999, "999999999999999"},
      {1e15, "1E15"},
      {1.5e20, "1.5E20"},
      {123456789012345678.0, "1.23456789012346E17"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {-2.5e-10, "-2.5E-10"},
      {1e-300, "1E-300"},
      {kNaN, "NAN"},
      {kInfinity, "INF"},
      {-kInfinity, "-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToText(c.value), c.expected) << c.value;
}

TEST(FormatFloatText, DigitPlaceholders) {
  const struct {
    const char* pattern;
    double value;
    const char* expected;
  } cases[] = {
      {"0.##", 1.005, "1"},
      {"0.##", 0.125, "0.13"},
      {"0.##", 12, "12"},
      {"0.00", 1.5, "1.50"},
      {"0.0#", 2, "2.0"},
      {"0.0#", 2.345, "2.35"},
      {"000", 7, "007"},
      {"00.000", -3.14159, "-03.142"},
      {"0", 2.5, "3"},
      {"0", -0.4, "0"},
      {"#.##", 0.5, "0.5"},
      {"", 41.7, "42"},
      {"0.00", kNaN, "0.00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloatText(c.pattern, c.value), c.expected) << c.pattern << " of " << c.value;
}

TEST(FormatDateTimeText, DaysSince1899WithTheTimeAsFraction) {
  const struct {
    const char* pattern;
    TDateTime value;
    const char* expected;
  } cases[] = {
      {"yyyymmdd", 0, "18991230"},
      {"yyyy-mm-dd hh:nn:ss", 25569.5, "1970-01-01 12:00:00"},
      {"yyyymmddhhnnss", 45351 + (13 * 3600 + 7 * 60 + 9) / 86400.0, "20240229130709"},
      {"yyyymmdd", 36586, "20000301"},
      // "mm" after "hh" is the minute; anywhere else the month.
      {"hhmmss", 45351 + (13 * 3600 + 7 * 60 + 9) / 86400.0, "130709"},
      {"hh:mm mm", 45351 + (13 * 3600 + 7 * 60 + 9) / 86400.0, "13:07 02"},
      {"hh x mm", 45351 + (13 * 3600 + 7 * 60 + 9) / 86400.0, "13 x 02"},
      {"yyyymmdd", -693593, "00010101"},
      {"yyyymmdd", 2958465, "99991231"},
      // Before 1899-12-30 the time of day is the fraction's absolute value.
      {"yyyymmdd hhnn", -1.25, "18991229 0600"},
      // A time that rounds to midnight belongs to the next day.
      {"yyyymmdd hhnnss", 1.99999999999, "19000101 000000"},
      {"[dd.mm.yy]", 2, "[01.01.yy]"},
      {"yyyymmdd", -693594, ""},
      {"yyyymmdd", 2958466, ""},
      {"yyyymmdd", 1e300, ""},
      {"yyyymmdd", kNaN, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTimeText(c.pattern, c.value), c.expected) << c.pattern << " of " << c.value;
}

}  // namespace
}  // namespace pvx
