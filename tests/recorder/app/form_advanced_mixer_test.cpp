/*
 * Drives the advanced mixer dialog offscreen, first over an in-memory line and then over a line of
 * a PulseAudio test server. The form turns the line's controls, addressed by index, into widgets
 * in one group box, and operating a widget writes the new value straight back to the line. The
 * tests find the widgets by object name, a prefix for the kind followed by the control's index,
 * and check both the layout and the value that arrives at the other end.
 */
#include "recorder/app/form_advanced_mixer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "tests/platform/audio/pulse_test_daemon.h"
#include "tests/support/offscreen_application.h"

namespace pvx::recorder {
namespace {

// A mixer line with the controls the test gives it.
class TFakeLine : public TMixerLineControls {
public:
  std::string LineName() override { return "Line In"; }
  // An empty line gives -1, so valid indexes run from 0 up to and including this value.
  int LastControlIndex() override { return int(Controls.size()) - 1; }
  std::string ControlName(int index) override { return Controls[std::size_t(index)].first; }
  TControlValue GetControlValue(int index) override { return Controls[std::size_t(index)].second; }
  void SetControlValue(int index, const TControlValue& value) override { Controls[std::size_t(index)].second = value; }
  std::vector<std::pair<std::string, TControlValue>> Controls;
};

TEST(AdvFrm, MakesACheckBoxForASwitchAndATrackBarForALevel) {
  pvx::test::OffscreenApplication();
  TFakeLine line;
  line.Controls = {{"Mute", TControlValue(true)}, {"Boost", TControlValue(30000)}};
  TAdvFrm form(nullptr, line);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Advanced Properties for Line In:");
  auto* check = form.GroupBoxOther->findChild<QCheckBox*>("ch0");
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->text(), "1 Mute");
  EXPECT_EQ(check->geometry(), QRect(16, 80, 220, 17));
  EXPECT_TRUE(check->isChecked());
  auto* bar = form.GroupBoxOther->findChild<QSlider*>("tb1");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->geometry(), QRect(16, 103, 109, 17));
  EXPECT_EQ(bar->maximum(), 65535);
  EXPECT_EQ(bar->value(), 30000);
  const auto labels = form.GroupBoxOther->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "2 Boost" && l->x() == 145 && l->y() == 103; }));
  // The box grows by 23 pixels a control, the same step as between the rows at 80 and 103: one
  // control gives 113, two give 136.
  EXPECT_EQ(form.GroupBoxOther->height(), 136);
  EXPECT_EQ(form.ButtonClose->y(), form.GroupBoxOther->y() + 136 + 8);
  EXPECT_EQ(form.height(), form.GroupBoxOther->y() + 136 + 70);

  // No confirmation is involved: the click itself writes to the line.
  check->click();
  EXPECT_EQ(line.Controls[0].second, TControlValue(false));
  bar->setValue(100);
  EXPECT_EQ(line.Controls[1].second, TControlValue(100));

  TFakeLine empty;
  TAdvFrm plain(nullptr, empty);
  // Taken before the form is shown, as the height that a line without controls has to leave alone.
  const int designed = plain.height();
  plain.show();
  EXPECT_EQ(plain.height(), designed);
  EXPECT_TRUE(plain.GroupBoxOther->findChildren<QCheckBox*>().isEmpty());
}

class AdvFrmSoundServerTest : public pvx::test::PulseTest {};

// The monitor of the test sink has one extra control, its mute switch, which the dialog turns.
TEST_F(AdvFrmSoundServerTest, TheMuteSwitchOfTheSelectedLineIsACheckBox) {
  pvx::test::OffscreenApplication();
  TAudioRecord2 record;
  record.SelectMixerLine(1);
  TRecordLineControls line(record);
  TAdvFrm form(nullptr, line);
  form.show();
  EXPECT_EQ(form.windowTitle().toStdString(), "Advanced Properties for " + record.MixerLineName() + ":");
  auto* mute = form.GroupBoxOther->findChild<QCheckBox*>("ch0");
  ASSERT_NE(mute, nullptr);
  EXPECT_EQ(mute->text(), "1 Mute");
  EXPECT_FALSE(mute->isChecked());
  EXPECT_EQ(form.GroupBoxOther->height(), 113);
  // Another client of the server sees the switch.
  TAudioRecord2 other;
  // The switch starts off, so the first click mutes and the second unmutes, which leaves it as it
  // was found.
  for (const bool muted : {true, false}) {
    mute->click();
    other.Devices();  // reads the devices afresh
    EXPECT_EQ(other.GetControlValue(0), TControlValue(muted));
  }
}

}  // namespace
}  // namespace pvx::recorder
