// The About dialog's texts and links, and its picture as a required file.
#include <gtest/gtest.h>

#include <QDate>
#include <filesystem>
#include <memory>

#include "tests/workbench/app/workbench_test_support.h"
#include "workbench/app/form_about.h"
#include "workbench/app/form_main.h"

namespace pvx {
namespace {

using test::TProgramFolder;
using test::TRecordingDialogs;

struct AboutCase {
  const char* name;
  std::vector<std::string> lines;
  const char* appName;
  const char* company;
  const char* homePage;
  const char* supportMail;
};

TEST(FormAbout, ShowsTheConfiguredTextsAndOpensItsLinks) {
  test::WindowTestApplication();
  // The second case leaves out the version and both links. The program name then keeps the blank
  // that would have stood before the version, hence "Test Bench " with its trailing space.
  const AboutCase cases[] = {
      {"full", test::kAllTabsOn, "Test Bench 3.1", "Acme", "https://home.example", "help@example.org"},
      {"no version", {"[SYSTEM]", "Company=Acme"}, "Test Bench ", "Acme", "", ""},
  };
  for (const AboutCase& c : cases) {
    SCOPED_TRACE(c.name);
    TProgramFolder folder(c.lines);
    SetApplicationTitle("Test Bench");
    TRecordingDialogs recorder;
    bool shown = false;
    recorder.OnModal = [&](QDialog& dialog) {
      // The checks below live inside the handler, so they would be skipped without a failure if no
      // dialog came up; the flag is tested after the click to rule that out.
      shown = true;
      // The cast to a reference throws if some other dialog is shown.
      auto& about = dynamic_cast<TFormAbout&>(dialog);
      EXPECT_EQ(about.windowTitle(), "About Test Bench");
      EXPECT_EQ(about.AppNameText(), c.appName);
      const QString rights = about.RightsText();
      EXPECT_TRUE(rights.contains(QString::number(QDate::currentDate().year()) + " " + c.company))
          << rights.toStdString();
      EXPECT_EQ(about.HomePageText(), c.homePage);
      EXPECT_EQ(about.SupportMailText(), c.supportMail);
      about.labHomePageClick();
      about.labSupportMailClick();
    };
    TFormMain form(folder.Path(), recorder.Dialogs());
    ASSERT_FALSE(form.Terminated());
    form.dxBarLargeButtonAboutClick();
    EXPECT_TRUE(shown);
    // The links are recorded in the order of the clicks. With nothing configured both are still
    // passed on, as an empty text and a bare "mailto:".
    EXPECT_EQ(recorder.Opened, (std::vector<QString>{c.homePage, QString("mailto:") + c.supportMail}));
    EXPECT_TRUE(recorder.Messages.empty());
  }
}

TEST(FormAbout, MissingPictureIsReportedInsteadOfTheDialog) {
  test::WindowTestApplication();
  TProgramFolder folder(test::kAllTabsOn);
  // The picture is taken away before the window is built, so the file is missing for the window's
  // whole life.
  std::filesystem::remove(folder.File("leftlogo.bmp"));
  TRecordingDialogs recorder;
  bool shown = false;
  recorder.OnModal = [&](QDialog&) { shown = true; };
  TFormMain form(folder.Path(), recorder.Dialogs());
  form.dxBarLargeButtonAboutClick();
  EXPECT_FALSE(shown);
  ASSERT_EQ(recorder.Messages.size(), 1u);
  EXPECT_TRUE(recorder.Messages[0].Text.contains("leftlogo.bmp"));
  EXPECT_EQ(recorder.Messages[0].Icon, QMessageBox::Critical);
}

}  // namespace
}  // namespace pvx
