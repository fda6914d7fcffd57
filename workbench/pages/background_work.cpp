#include "workbench/pages/background_work.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <memory>
#include <thread>

namespace pvx {

namespace {

constexpr int kDonePollMilliseconds = 50;

}  // namespace

bool TBackgroundWork::Run(QWidget* owner, const QString& title, const QString& text, bool cancellable,
                          const TWork& work) {
  std::atomic<bool> done{false};
  std::atomic<bool> cancelled{false};
  std::thread worker([&] {
    work(cancelled);
    done = true;
  });

  QProgressDialog progress(text, cancellable ? QStringLiteral("Cancel") : QString(), 0, 0, owner);
  progress.setWindowTitle(title);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  // The dialog would close itself on Cancel; it stays up, saying so, until the work has stopped.
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  QEventLoop waiting;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &waiting, [&] {
    if (done) waiting.quit();
  });
  // A Cancel stands even when the work happens to end before the loop sees it: the user was told it would not
  // be used.
  QObject::connect(&progress, &QProgressDialog::canceled, &waiting, [&] {
    cancelled = true;
    progress.setLabelText(QStringLiteral("Cancelling..."));
    progress.setCancelButtonText(QString());
    progress.show();
  });
  poll.start(kDonePollMilliseconds);
  progress.show();
  waiting.exec();
  // The loop also ends early when the program quits with the dialog still up: the work is not wanted then.
  if (!done) cancelled = true;
  worker.join();
  return !cancelled;
}

}  // namespace pvx
