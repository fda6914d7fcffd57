#include "workbench/pages/background_work.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <memory>

namespace pvx {

namespace {

constexpr int kDonePollMilliseconds = 50;

}  // namespace

TBackgroundWork::~TBackgroundWork() {
  if (fThread.joinable()) fThread.join();
}

bool TBackgroundWork::Run(QWidget* owner, const QString& title, const QString& text, bool cancellable,
                          std::function<void()> work) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  fThread = std::thread([previous = std::move(fThread), work = std::move(work), done]() mutable {
    if (previous.joinable()) previous.join();
    work();
    *done = true;
  });

  QProgressDialog progress(text, cancellable ? QStringLiteral("Cancel") : QString(), 0, 0, owner);
  progress.setWindowTitle(title);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  QEventLoop waiting;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &waiting, [&] {
    if (*done) waiting.quit();
  });
  // A Cancel stands even when the work happens to end before the loop sees it: the user was told it would not
  // be used.
  bool cancelled = false;
  QObject::connect(&progress, &QProgressDialog::canceled, &waiting, [&] {
    cancelled = true;
    waiting.quit();
  });
  poll.start(kDonePollMilliseconds);
  progress.show();
  waiting.exec();
  return !cancelled;
}

}  // namespace pvx
