#include "workbench/pages/background_work.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QWidget>
#include <memory>
#include <thread>

namespace pvx {

namespace {

constexpr const char* kClosesWhenDone = "The window closes when the work ends.";

// While the work runs with what the window holds, the window takes no input, as behind a modal dialog; but
// unlike a modal dialog, which makes the system drop the window's close button and a window manager's close
// unseen, the window's close is seen: it is held back, the work is told to stop, and the window closes once
// the work has ended.
class TInputHold : public QObject {
public:
  TInputHold(QWidget* window, QWidget* dialog, std::function<void()> onClose)
      : fWindow(window), fDialog(dialog), fOnClose(std::move(onClose)) {
    qApp->installEventFilter(this);
  }
  ~TInputHold() override { qApp->removeEventFilter(this); }
  TInputHold(const TInputHold&) = delete;
  TInputHold& operator=(const TInputHold&) = delete;

  bool CloseRequested() const { return fCloseRequested; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && watched == fWindow) {
      event->ignore();
      fCloseRequested = true;
      fOnClose();
      return true;
    }
    // Shortcuts go to actions, not widgets: none runs unless the dialog is the active window.
    if (event->type() == QEvent::Shortcut) return !InDialog(QGuiApplication::focusObject());
    if (!IsInput(event->type())) return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != fWindow) return false;
    if (event->type() == QEvent::MouseButtonPress) {
      fDialog->raise();
      fDialog->activateWindow();
    }
    return true;
  }

private:
  static bool IsInput(QEvent::Type type) {
    switch (type) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::InputMethod:
        return true;
      default:
        return false;
    }
  }
  bool InDialog(const QObject* object) const {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->window() == fDialog;
  }

  QWidget* fWindow;
  QWidget* fDialog;
  std::function<void()> fOnClose;
  bool fCloseRequested = false;
};

}  // namespace

TWorkEnd TBackgroundWork::Run(QWidget* owner, const QString& title, const QString& text, bool cancellable,
                              const TWork& work) {
  std::atomic<bool> done{false};
  std::atomic<bool> cancelled{false};
  QEventLoop waiting;
  std::thread worker([&] {
    work(cancelled);
    done = true;
    // Queued, the quit waits for the loop even when the work ends before the loop has started.
    QMetaObject::invokeMethod(&waiting, [&waiting] { waiting.quit(); }, Qt::QueuedConnection);
  });

  QProgressDialog progress(text, cancellable ? QStringLiteral("Cancel") : QString(), 0, 0, owner);
  progress.setWindowTitle(title);
  progress.setMinimumDuration(0);
  // The dialog would close itself on Cancel; it stays up, saying so, until the work has stopped.
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  // A Cancel stands even when the work happens to end before the loop sees it: the user was told it would not
  // be used.
  const auto cancel = [&] {
    if (!cancellable || cancelled) return;
    cancelled = true;
    progress.setLabelText(QStringLiteral("Cancelling..."));
    progress.setCancelButtonText(QString());
  };
  QObject::connect(&progress, &QProgressDialog::canceled, &waiting, [&] {
    cancel();
    progress.show();
  });
  // Escape and the title bar's close button hide a dialog: while the work runs on with what the window holds,
  // the window must not take commands, so they cancel as Cancel does and the dialog stays up.
  QObject::connect(&progress, &QDialog::finished, &waiting, [&] {
    cancel();
    progress.show();
  });
  // A closed window waits for the work: the dialog says so, whatever the work was doing.
  const auto closeWhenDone = [&] {
    cancel();
    if (!progress.labelText().endsWith(kClosesWhenDone))
      progress.setLabelText(progress.labelText() + "\n" + kClosesWhenDone);
  };
  QWidget* window = owner ? owner->window() : nullptr;
  std::unique_ptr<TInputHold> hold = window ? std::make_unique<TInputHold>(window, &progress, closeWhenDone) : nullptr;
  progress.show();
  waiting.exec();
  // The loop also ends early when the program quits with the dialog still up: the work is not wanted then.
  if (!done) cancelled = true;
  worker.join();
  const bool closeWindow = hold && hold->CloseRequested();
  hold.reset();
  if (closeWindow) {
    // What the user closed is not used, even work that could not be cancelled.
    progress.hide();
    window->close();
    return TWorkEnd::WindowClosed;
  }
  return cancelled ? TWorkEnd::Cancelled : TWorkEnd::Finished;
}

}  // namespace pvx
