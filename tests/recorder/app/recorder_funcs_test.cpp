#include "recorder/app/recorder_funcs.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/fake_command.h"
#include "tests/support/offscreen_application.h"
#include "workbench/util/util_funcs.h"

namespace pvx::recorder {
namespace {

TEST(RecorderFuncsTest, ShellOpenBusyOpensAndRestoresTheCursor) {
  test::OffscreenApplication();
  test::TFakeCommand opener("xdg-open", 0);
  test::TFakeCommand browser("x-www-browser", 0);
  EXPECT_TRUE(ShellOpenBusy("https://www.corvanta.example/"));
  EXPECT_EQ(opener.Arguments(), "https://www.corvanta.example/\n");
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // The busy counter is back at 0: one more level shows and hides the hourglass again.
  BeginBusy();
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EndBusy();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// With no web browser and no program for its scheme, an address cannot be opened, and the caller is told.
TEST(RecorderFuncsTest, ShellOpenBusyTellsWhenNothingCanOpenTheTarget) {
  test::OffscreenApplication();
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  const char* savedBrowser = std::getenv("BROWSER");
  const std::string browser = savedBrowser ? savedBrowser : "";
  unsetenv("BROWSER");
  {
    test::TFakeCommand opener("xdg-open", 0);
    test::TFakeCommand mime("xdg-mime", 0, "");  // the desktop names no application
    // Only the two stand-ins are found: no browser of the machine's.
    const std::string path = std::getenv("PATH");
    setenv("PATH", path.substr(0, path.size() - savedPath.size() - 1).c_str(), 1);
    EXPECT_FALSE(ShellOpenBusy("https://www.corvanta.example/welcome.htm"));
    EXPECT_FALSE(ShellOpenBusy("mailto:support@corvanta.example"));
    EXPECT_TRUE(ShellOpenBusy("/tmp")) << "a folder needs the opener only";
    setenv("PATH", path.c_str(), 1);
  }
  setenv("PATH", "/nonexistent", 1);  // no opener at all
  EXPECT_FALSE(ShellOpenBusy("/tmp"));
  setenv("PATH", savedPath.c_str(), 1);
  if (savedBrowser) setenv("BROWSER", browser.c_str(), 1);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(RecorderFuncsTest, FormatDecimals) {
  struct Case {
    int digits;
    double value;
    double addend;
    const char* text;
  };
  const Case cases[] = {
      {2, 1.005, 1e-9, "1.01"},  // the nudge carries a value just under the half upwards
      {2, 1.005, 0, "1"},        // without it the binary value lies below 1.005
      {2, 3.0, 1e-9, "3"},
      {2, 0.5, 1e-9, "0.5"},
      {2, 0.25, 0, "0.25"},
      {2, 0.0, 0, "0"},
      {2, 0.001, 0, "0"},
      {2, -0.001, 0, "0"},  // no negative zero
      {2, -1.5, 0, "-1.5"},
      {2, 1234567.891, 0, "1234567.89"},  // no thousands separator
      {2, 10.0, 0, "10"},                 // zeros before the point stay
      {1, 2.0, 0.3, "2.3"},               // the two values are summed
      {0, 7.4, 0, "7"},
      {-3, 7.6, 0, "8"},  // no decimals below zero digits
      {30, 0.5, 0, "0.5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatDecimals(c.digits, c.value, c.addend), c.text) << c.value << " " << c.digits;
  // The largest values come out whole, every digit written out.
  const std::string huge = FormatDecimals(2, 1e300, 0);
  EXPECT_EQ(huge.size(), 301u);
  EXPECT_EQ(huge.find('.'), std::string::npos);
}

TEST(RecorderFuncsTest, FileNamesAndCharacterSets) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      {"rec1212-090507", true}, {"a+b.mp3", false}, {"..", true},       {"name with spaces", true},
      {"", false},              {"what?", false},   {"a\\b", false},    {"a/b", false},
      {"c:", false},            {"*", false},       {"say \"hi\"", false}, {"<x", false},
      {"x>", false},            {"a|b", false},     {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidFileName(c.name), c.valid) << c.name;

  EXPECT_TRUE(ContainsAnyChar("abc", "xyc"));
  EXPECT_FALSE(ContainsAnyChar("abc", "xyz"));
  EXPECT_FALSE(ContainsAnyChar("abc", ""));
  EXPECT_FALSE(ContainsAnyChar("", "abc"));
}

TEST(RecorderFuncsTest, MillisecondsSplitAndText) {
  struct Case {
    std::int32_t milliseconds;
    TTimeParts parts;
    const char* text;
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0}, "0:00:00"},
      {59999, {0, 0, 59, 999}, "0:00:59"},  // dropped, not rounded
      {3723004, {1, 2, 3, 4}, "1:02:03"},
      {36000000, {10, 0, 0, 0}, "10:00:00"},
      {360000000, {100, 0, 0, 0}, "100:00:00"},
      {2147483647, {596, 31, 23, 647}, "596:31:23"},
      {-999, {0, 0, 0, -999}, "0:00:00"},
      {-61500, {0, -1, -1, -500}, "-0:01:01"},
      {-2147483647 - 1, {-596, -31, -23, -648}, "-596:31:23"},
  };
  for (const Case& c : cases) {
    const TTimeParts parts = SplitMilliseconds(c.milliseconds);
    EXPECT_EQ(parts.Hours, c.parts.Hours) << c.milliseconds;
    EXPECT_EQ(parts.Minutes, c.parts.Minutes) << c.milliseconds;
    EXPECT_EQ(parts.Seconds, c.parts.Seconds) << c.milliseconds;
    EXPECT_EQ(parts.Milliseconds, c.parts.Milliseconds) << c.milliseconds;
    EXPECT_EQ(MillisecondsToText(c.milliseconds), c.text) << c.milliseconds;
  }
}

TEST(RecorderFuncsTest, ReplaceControlFontWalksTheWholeTree) {
  test::OffscreenApplication();
  const QString installed = "DejaVu Sans";
  QWidget dialog;
  dialog.setFont(QFont("Tahoma"));
  auto* page = new QWidget(&dialog);
  page->setFont(QFont("Tahoma"));
  auto* deep = new QLabel("deep", page);
  deep->setFont(QFont("Tahoma"));
  auto* other = new QLabel("other", &dialog);
  other->setFont(QFont("Courier"));
  auto* lowerCase = new QLabel("lower", &dialog);
  lowerCase->setFont(QFont("tahoma"));

  // A font that is not installed, or the same name, changes nothing.
  ReplaceControlFont(&dialog, "Tahoma", "No Such Font Anywhere");
  ReplaceControlFont(&dialog, "Tahoma", "Tahoma");
  EXPECT_EQ(page->font().family(), "Tahoma");
  EXPECT_EQ(deep->font().family(), "Tahoma");

  // The installed name matches in any case and is set as given.
  ReplaceControlFont(&dialog, "Tahoma", "dejavu sans");
  EXPECT_EQ(page->font().family().compare(installed, Qt::CaseInsensitive), 0);
  EXPECT_EQ(deep->font().family().compare(installed, Qt::CaseInsensitive), 0);
  EXPECT_EQ(other->font().family(), "Courier");
  EXPECT_EQ(lowerCase->font().family(), "tahoma");  // the old name matches exactly only
  EXPECT_EQ(dialog.font().family(), "Tahoma");      // the parent itself is left alone
}

TEST(RecorderFuncsTest, SetTopMostKeepsTheWindowInPlace) {
  test::OffscreenApplication();
  QWidget window;
  window.setGeometry(40, 30, 200, 100);
  window.show();
  SetTopMost(&window, true);
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.geometry(), QRect(40, 30, 200, 100));
  SetTopMost(&window, false);
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.geometry(), QRect(40, 30, 200, 100));

  QWidget hidden;
  SetTopMost(&hidden, true);
  EXPECT_TRUE(hidden.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(hidden.isVisible());
}

}  // namespace
}  // namespace pvx::recorder
