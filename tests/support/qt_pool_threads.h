// Qt paints large areas, and converts and scales large pictures, with the threads of its global pool.
#pragma once

#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <thread>

namespace pvx::test {

// A pool thread lets go of its thread data only after the pool has counted it as ended, so one that ends
// while the test program exits can leave that data to the leak checker. Pool threads that end as soon as
// they are idle have long finished by then.
inline void EndIdlePoolThreadsAtOnce() { QThreadPool::globalInstance()->setExpiryTimeout(0); }

// Every thread of Qt's global pool kept busy, so that whatever waits for a task of the pool waits, until the
// work under test has reached a point (Reached) or a minute has passed. Whether it got there while the pool
// was held tells whether the work up to that point needed the pool.
class THeldPool {
public:
  THeldPool() : fThreads(QThreadPool::globalInstance()->maxThreadCount()) {
    for (int i = 0; i < fThreads; ++i)
      QThreadPool::globalInstance()->start([this] {
        fStarted.release();
        fRelease.acquire();
      });
    fHeld = fStarted.tryAcquire(fThreads, kWaitMs);
    fWatcher = std::thread([this] {
      fReachedWhileHeld = fHeld && fReached.tryAcquire(1, kWaitMs);
      fRelease.release(fThreads);
    });
  }
  ~THeldPool() {
    if (fWatcher.joinable()) fWatcher.join();
    QThreadPool::globalInstance()->waitForDone();
  }
  THeldPool(const THeldPool&) = delete;
  THeldPool& operator=(const THeldPool&) = delete;

  // Called by the work under test (on any thread) once it has done what must not need the pool.
  void Reached() { fReached.release(); }
  // Waits for the pool to be let go.
  bool ReachedWhileHeld() {
    if (fWatcher.joinable()) fWatcher.join();
    return fReachedWhileHeld;
  }

private:
  static constexpr int kWaitMs = 60000;
  const int fThreads;
  QSemaphore fStarted;
  QSemaphore fRelease;
  QSemaphore fReached;
  bool fHeld = false;
  std::atomic<bool> fReachedWhileHeld{false};
  std::thread fWatcher;
};

}  // namespace pvx::test
