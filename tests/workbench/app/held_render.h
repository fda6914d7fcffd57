// A preview render that waits at a gate until the test opens it, so that a test sees what the window does
// while a page renders; it notes the pages it was asked for. It must outlive the renderer that uses it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "workbench/app/preview_renderer.h"

namespace pvx::test {

class THeldRender {
public:
  // then is the render done once the gate is open.
  explicit THeldRender(TPreviewRenderer::TRenderFunction then = TPreviewRenderer::RenderPreviewPage)
      : fThen(std::move(then)) {}

  TPreviewRenderer::TRenderFunction Render() {
    return [this](TParvix& pdf, std::int32_t page, std::int32_t dpi) {
      std::unique_lock lock(fLock);
      fRendering.push_back(page);
      fChanged.notify_all();
      // A test that fails before it opens the gate must still end.
      fChanged.wait_for(lock, std::chrono::minutes(1), [this] { return fOpen; });
      lock.unlock();
      QImage rendered = fThen(pdf, page, dpi);
      lock.lock();
      ++fFinished;
      fChanged.notify_all();
      return rendered;
    };
  }
  // Waits until count renders have ended (their answers are on their way to the window then); false when
  // they have not within a minute.
  bool WaitForFinished(std::size_t count) {
    std::unique_lock lock(fLock);
    return fChanged.wait_for(lock, std::chrono::minutes(1), [&] { return fFinished >= count; });
  }
  // Waits until count renders have started; false when they have not within a minute, so that a fault fails
  // the test instead of hanging it.
  bool WaitForRenders(std::size_t count) {
    std::unique_lock lock(fLock);
    return fChanged.wait_for(lock, std::chrono::minutes(1), [&] { return fRendering.size() >= count; });
  }
  void Open() {
    const std::lock_guard lock(fLock);
    fOpen = true;
    fChanged.notify_all();
  }
  std::vector<std::int32_t> Rendered() {
    const std::lock_guard lock(fLock);
    return fRendering;
  }

private:
  TPreviewRenderer::TRenderFunction fThen;
  std::mutex fLock;
  std::condition_variable fChanged;
  bool fOpen = false;
  std::vector<std::int32_t> fRendering;
  std::size_t fFinished = 0;
};

}  // namespace pvx::test
