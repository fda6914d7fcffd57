#include "workbench/pages/background_work.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <memory>
#include <thread>

namespace pvx {

bool TBackgroundWork::Run(QWidget* owner, const QString& title, const QString& text, bool cancellable,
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
  progress.setWindowModality(Qt::WindowModal);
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
  progress.show();
  waiting.exec();
  // The loop also ends early when the program quits with the dialog still up: the work is not wanted then.
  if (!done) cancelled = true;
  worker.join();
  return !cancelled;
}

}  // namespace pvx
