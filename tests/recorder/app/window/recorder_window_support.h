// What the recorder's window tests share: a private X display with the one Qt application on it, a private
// PulseAudio daemon, a fresh home for the settings and the recordings, and dialogs that answer from the
// test instead of waiting for a user.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "recorder/app/form_main.h"
#include "recorder/app/global_vars.h"
#include "tests/platform/audio/audio_test_signals.h"
#include "tests/platform/audio/child_process.h"
#include "tests/platform/audio/private_x_server.h"
#include "tests/platform/audio/pulse_test_daemon.h"
#include "tests/support/qt_pool_threads.h"
#include "tests/support/test_support.h"

namespace pvx::recorder::test {

// The display and the application, taken down in that order's reverse: the application's connection must
// close before its display goes.
class TWindowEnvironment : public testing::Environment {
public:
  void SetUp() override {
    fDisplay = std::make_unique<pvx::test::TPrivateXServer>();
    if (!fDisplay->Ready()) return;
    qputenv("QT_QPA_PLATFORM", "xcb");
    static int argc = 1;
    static char name[] = "recorder_window_tests";
    static char* argv[] = {name, nullptr};
    fApplication = std::make_unique<QApplication>(argc, argv);
    pvx::test::EndIdlePoolThreadsAtOnce();
  }
  void TearDown() override {
    fApplication.reset();
    fDisplay.reset();
  }
  static bool Ready() { return fApplication != nullptr; }

private:
  static inline std::unique_ptr<pvx::test::TPrivateXServer> fDisplay;
  static inline std::unique_ptr<QApplication> fApplication;
};

struct TShownMessage {
  QString Text;
  QString Caption;
  QMessageBox::Icon Icon;
};

// Runs the window's events until the condition holds or twenty seconds have passed; the condition's last
// answer.
inline bool PumpUntil(const std::function<bool()>& done, double seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Runs the window's events for a while.
inline void PumpFor(double seconds) {
  PumpUntil([] { return false; }, seconds);
}

// Whether a window manager has framed the window.
inline bool Framed(const QWidget& window) {
  return window.isVisible() && window.windowHandle() && window.windowHandle()->frameMargins().top() > 0;
}

// A window manager on the test's display, as users have one. Ready once it frames a window.
class TWindowManager {
public:
  explicit TWindowManager(const std::string& logFile)
      : fManager({"openbox", "--sm-disable"}, "/dev/null", logFile) {
    QWidget probe;
    probe.resize(100, 60);
    probe.show();
    fReady = PumpUntil([&] { return Framed(probe); }, 15);
  }
  bool Ready() const { return fReady; }

private:
  pvx::test::TChildProcess fManager;
  bool fReady = false;
};

// The desktop's real message box: shows it over owner, hands it to look at once it shows, then closes it
// as the user would.
inline void ShowRealMessageBox(QWidget* owner, const QString& text, const QString& caption, QMessageBox::Icon icon,
                               const std::function<void(QMessageBox&)>& look) {
  QTimer seek;
  seek.setInterval(20);
  QObject::connect(&seek, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
        seek.stop();
        look(*box);
        box->accept();
        return;
      }
  });
  seek.start();
  DesktopRecorderDialogs().MessageBox(owner, text, caption, icon);
}

// A tone file made by sox, 16-bit at 44100 Hz, at half of full scale.
inline std::string MakeToneFile(const std::string& path, double seconds, int frequency) {
  const auto result = pvx::test::RunCommand("sox -n -r 44100 -c 2 -b 16 " + pvx::test::ShellQuote(path) +
                                            " synth " + std::to_string(seconds) + " sine " +
                                            std::to_string(frequency) + " vol 0.5 2>&1");
  EXPECT_EQ(result.Status, 0) << result.Output;
  return path;
}

class RecorderWindowTest : public pvx::test::PulseTest {
protected:
  void SetUp() override {
    PulseTest::SetUp();
    if (IsSkipped()) return;
    if (!TWindowEnvironment::Ready()) GTEST_SKIP() << "a private Xvfb display could not be started";
    SetEnv("HOME", fHome.Path());
    SetEnv("XDG_CONFIG_HOME", fHome.File("config"));
    Dialogs.MessageBox = [this](QWidget*, const QString& text, const QString& caption, QMessageBox::Icon icon) {
      Messages.push_back({text, caption, icon});
    };
    Dialogs.Ask = [this](QWidget*, const QString& text, const QString&) {
      Questions.push_back(text);
      return QMessageBox::Yes;
    };
    Dialogs.ShowModal = [this](QDialog& dialog) { return AnswerModal ? AnswerModal(dialog) : int(QDialog::Rejected); };
    Dialogs.OpenFiles = [this](QWidget*, const QString&, const QString&) { return FilesToOpen; };
    Dialogs.BrowseFolder = [](QWidget*, std::string&, const std::string&) { return false; };
    Dialogs.ShellOpen = [this](const QString& target) {
      Opened.push_back(target);
      return CanOpen;
    };
    Dialogs.StartProgram = [this](const QString& program, const QStringList& arguments) {
      Started.push_back(program + " " + arguments.join(" "));
      return true;
    };
  }
  void TearDown() override {
    Tone.reset();
    Form.reset();
    for (const auto& [name, value] : fSaved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

  // A new window, once its deferred start has shown it.
  void OpenWindow() {
    Form = std::make_unique<TFormMain>(fHome.Path() + "/", Dialogs);
    ASSERT_TRUE(PumpUntil([this] { return Form->isVisible(); }));
  }
  // A new window recording WAV, while a long 1 kHz tone sounds on the sound card and reaches the gauges.
  void OpenWindowPlayingTone() {
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    GlobalVars.OP_OutputFormat = 3;
    Form->ApplySettings();
    Tone = fDaemon->PlayOnRepeat(pvx::test::StereoTone(1.0, 1000, 12000));
    ASSERT_TRUE(WaitForSound());
  }
  // Closes the window as the user does and lets it go.
  void CloseWindow() {
    Form->close();
    Form.reset();
  }

  template <class T>
  T& Child(const char* name) {
    T* child = Form->findChild<T*>(name);
    if (!child) throw std::runtime_error(std::string("no control ") + name);
    return *child;
  }
  void Click(const char* button) { Child<QAbstractButton>(button).click(); }
  void Trigger(const char* action) { Child<QAction>(action).trigger(); }
  QString Text(const char* label) { return Child<QLabel>(label).text(); }
  QTreeWidget& List() { return Child<QTreeWidget>("ListViewFiles"); }
  void SelectRow(int row) {
    List().clearSelection();
    List().topLevelItem(row)->setSelected(true);
  }
  std::string Home() const { return fHome.Path(); }
  // Runs the window until its left gauge shows sound: the sound card's monitor delivers.
  bool WaitForSound() {
    return PumpUntil([this] { return Child<QProgressBar>("spSkinGaugeLeft").value() > 1000; });
  }
  // Plays a 1 kHz tone of the length from start to end on the sound card: the player ends once the card has
  // played it, and the gauges, having shown it, fall back once the device they hear, the one recorded from,
  // has delivered it. A window that a busy machine keeps behind shows the tone late: gauges at rest before
  // they showed it say nothing. Runs `meanwhile` as soon as the tone has started. False when any of it did
  // not come about.
  bool SoundATone(double seconds, const std::function<void()>& meanwhile = {}) {
    QProgressBar& gauge = Child<QProgressBar>("spSkinGaugeLeft");
    bool shown = false;
    const QMetaObject::Connection watch =
        QObject::connect(&gauge, &QProgressBar::valueChanged, [&](int value) { shown = shown || value > 1000; });
    auto player = fDaemon->Play(pvx::test::StereoTone(seconds, 1000, 12000));
    if (meanwhile) meanwhile();
    // The player and the server it plays through may wait long for a processor on a busy machine.
    const bool played = PumpUntil([&] { return shown && player->Exited(); }, 60) &&
                        PumpUntil([&] { return gauge.value() == 0; }, 60);
    QObject::disconnect(watch);
    return played;
  }

  void SetEnv(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    fSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }

  TRecorderDialogs Dialogs;
  std::vector<TShownMessage> Messages;
  std::vector<QString> Questions;
  std::function<int(QDialog&)> AnswerModal;
  QStringList FilesToOpen;
  std::vector<QString> Opened;
  bool CanOpen = true;  // what the desktop answers to an open
  std::vector<QString> Started;
  std::unique_ptr<TFormMain> Form;
  std::unique_ptr<pvx::test::TChildProcess> Tone;

private:
  pvx::test::TTempDir fHome;
  std::vector<std::pair<std::string, std::optional<std::string>>> fSaved;
};

}  // namespace pvx::recorder::test
