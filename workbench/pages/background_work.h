// Long work (recognition, scanning) on a thread of its own while the window goes on drawing and answering
// behind a progress dialog.
#pragma once

#include <QString>
#include <functional>
#include <thread>

class QWidget;

namespace pvx {

class TBackgroundWork {
public:
  TBackgroundWork() = default;
  // Waits for work still running: it may use objects its owner holds.
  ~TBackgroundWork();
  TBackgroundWork(const TBackgroundWork&) = delete;
  TBackgroundWork& operator=(const TBackgroundWork&) = delete;

  // Runs work (which must not throw) off the window's thread, showing text in a progress dialog over owner
  // until it ends; true then. With cancellable, the dialog offers Cancel, which answers false at once while
  // the work runs on to its end unseen: the next Run starts its work only after it, so work on one object
  // never overlaps.
  bool Run(QWidget* owner, const QString& title, const QString& text, bool cancellable, std::function<void()> work);

private:
  std::thread fThread;
};

}  // namespace pvx
