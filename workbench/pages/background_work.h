// Long work (recognition, scanning, rendering, splitting, printing) on a thread of its own while the window
// goes on drawing and answering behind a progress dialog.
#pragma once

#include <QString>
#include <atomic>
#include <functional>

class QWidget;

namespace pvx {

// How a run of background work ended. Once the window was closed its outcome is not used and nothing more
// is asked or told: the program is on its way out.
enum class TWorkEnd { Finished, Cancelled, WindowClosed };

class TBackgroundWork {
public:
  // The work is handed a flag that turns true once its outcome is no longer wanted; work looks at it between
  // steps (pages, files, words) and ends early.
  using TWork = std::function<void(const std::atomic<bool>& cancelled)>;

  // Runs work (which must not throw) off the window's thread, showing text in a progress dialog over owner,
  // and returns once the work has ended, saying how. With cancellable, the dialog offers Cancel, which raises
  // the work's flag; the window goes on answering until the work has stopped. The window's event loop ending
  // (the program quitting) raises the flag too (Cancelled). The owner's window takes no input meanwhile;
  // closing it raises the flag as Cancel does, and the window closes once the work has stopped
  // (WindowClosed, even for work that could not be cancelled). Since the work has always ended when this
  // returns, it may use whatever its caller holds.
  [[nodiscard]] static TWorkEnd Run(QWidget* owner, const QString& title, const QString& text, bool cancellable,
                                    const TWork& work);
};

}  // namespace pvx
