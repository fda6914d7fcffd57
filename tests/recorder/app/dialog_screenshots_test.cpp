// Pictures of every dialog as it shows, kept beside the test program (screenshots/recorder/) for a person
// to look at; the test checks only that each picture was made and is not blank.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTabWidget>
#include <filesystem>
#include <memory>

#include "platform/os/user_folders.h"
#include "recorder/app/form_about.h"
#include "recorder/app/form_advanced_mixer.h"
#include "recorder/app/form_delete_confirm.h"
#include "recorder/app/form_file_name.h"
#include "recorder/app/form_mp3_format.h"
#include "recorder/app/form_ogg_format.h"
#include "recorder/app/form_options.h"
#include "recorder/app/form_troubleshooter.h"
#include "recorder/app/form_wav_format.h"
#include "recorder/app/form_wma_format.h"
#include "tests/recorder/app/scripted_dialogs.h"

namespace pvx::recorder {
namespace {

// A mixer line with fixed answers, so the mixer dialog can be pictured without reading a real one.
// LastControlIndex is the highest index, not a count: 1 means controls 0 and 1.
class TTwoControls : public TMixerLineControls {
public:
  std::string LineName() override { return "Monitor of Null Output"; }
  int LastControlIndex() override { return 1; }
  std::string ControlName(int index) override { return index == 0 ? "Mute" : "Boost"; }
  // Both branches name TControlValue because a plain false and 20000 would meet as int, and Mute
  // would lose its bool type.
  TControlValue GetControlValue(int index) override { return index == 0 ? TControlValue(false) : TControlValue(20000); }
  void SetControlValue(int, const TControlValue&) override {}
};

TEST(DialogScreenshots, EveryDialogIsPictured) {
  test::TScriptedDialogs script;
  const TRecorderDialogs dialogs = script.Dialogs();
  // The settings, dialogs and line are declared before the forms that receive them, so they are
  // destroyed after them.
  TGlobalVars vars;
  vars.OP_OutputFolder = "/home/user/Documents/Corvanta/";
  vars.OP_SchDateOnce = "2026-12-12";
  vars.OP_SchTimeStartAt = "10:00:00";
  vars.OP_SchTimeStopAt = "10:30:00";
  vars.OutputMP3CBR = false;
  TTwoControls line;

  const std::string folder = ExecutableFolder() + "screenshots/recorder/";
  // Folders that already exist are no error, and a later run overwrites pictures of the same name.
  std::filesystem::create_directories(folder);
  // An assertion that fails in here ends only this call, so the remaining dialogs are still
  // pictured; the trace tells which one failed.
  auto picture = [&](const char* name, QDialog& dialog) {
    SCOPED_TRACE(name);
    // The cast gives null for dialogs that are not settings dialogs, and those are shown as
    // constructed. The others are filled before they show.
    if (auto* settings = dynamic_cast<TSettingsDialog*>(&dialog)) settings->LoadFromSettings();
    dialog.show();
    // Labels filled when the dialog shows lay themselves out in the events that follow.
    QApplication::processEvents();
    dialog.adjustSize();
    const QImage image = dialog.grab().toImage();
    const std::string path = folder + name + ".png";
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    // Something besides the background was drawn.
    const QRgb background = image.pixel(2, 2);
    int other = 0;
    // Every third pixel each way is sampled, and each that differs adds one. A 300 by 200 picture
    // gives 100 times 67, or 6700 samples, of which more than 50 must differ.
    for (int y = 0; y < image.height(); y += 3)
      for (int x = 0; x < image.width(); x += 3) other += image.pixel(x, y) != background;
    EXPECT_GT(other, 50);
    dialog.hide();
  };

  // These forms are all built before the first picture and live until the test ends; each is
  // hidden again before the next one shows.
  std::vector<std::pair<const char*, std::unique_ptr<QDialog>>> shots;
  shots.emplace_back("mp3_setup", std::make_unique<TMp3FormatForm>(nullptr, vars, dialogs));
  shots.emplace_back("mp3_configure", std::make_unique<TMp3SettingsSpecifyForm>(nullptr, vars));
  shots.emplace_back("ogg_setup", std::make_unique<TOggFormatForm>(nullptr, vars, dialogs));
  shots.emplace_back("ogg_configure", std::make_unique<TOGGSettingsSpecifyForm>(nullptr, vars));
  shots.emplace_back("wav_setup", std::make_unique<TWaveFormatForm>(nullptr, vars, dialogs));
  shots.emplace_back("wav_configure", std::make_unique<TWaveFormatSpecifyForm>(nullptr, vars));
  shots.emplace_back("wma_setup", std::make_unique<TWmaFormatForm>(nullptr, vars));
  shots.emplace_back("file_name", std::make_unique<TFormName>(nullptr, vars, dialogs));
  shots.emplace_back("delete_confirmation", std::make_unique<TFormDeleteConfirmation>(nullptr, vars));
  shots.emplace_back("about", std::make_unique<TfrmAbout>(nullptr, vars, dialogs, "9.5"));
  shots.emplace_back("advanced_mixer", std::make_unique<TAdvFrm>(nullptr, line));
  shots.emplace_back("troubleshooter", std::make_unique<TTroubleshooterForm>(nullptr, vars, dialogs));
  for (auto& [name, dialog] : shots) picture(name, *dialog);

  // The names follow the order of the tabs. Moving a tab would put a picture under the wrong name
  // without failing the test, and a new tab needs a name here and a higher loop limit.
  const char* pages[] = {"options_general", "options_hot_key", "options_schedule", "options_gain_control",
                         "options_voice"};
  for (int page = 0; page < 5; ++page) {
    // A new form for each page, with its tab chosen before the picture is taken, since a grab
    // shows only the current page.
    TFormOptions options(nullptr, vars, dialogs);
    options.PageControl->setCurrentIndex(page);
    picture(pages[page], options);
  }
}

}  // namespace
}  // namespace pvx::recorder
