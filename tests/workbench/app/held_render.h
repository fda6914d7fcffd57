// A preview render that waits at a gate until the test opens it, so that a test sees what the window does
// while a page renders; it notes the pages it was asked for.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "workbench/app/preview_renderer.h"

namespace pvx::test {

class THeldRender {
public:
  TPreviewRenderer::TRenderFunction Render() {
    return [this](TParvix& pdf, std::int32_t page, std::int32_t dpi) {
      std::unique_lock lock(fLock);
      fRendering.push_back(page);
      fChanged.notify_all();
      fChanged.wait(lock, [this] { return fOpen; });
      lock.unlock();
      QImage rendered = TPreviewRenderer::RenderPreviewPage(pdf, page, dpi);
      lock.lock();
      ++fFinished;
      fChanged.notify_all();
      return rendered;
    };
  }
  // Waits until count renders have ended; their answers are on their way to the window then.
  void WaitForFinished(std::size_t count) {
    std::unique_lock lock(fLock);
    fChanged.wait(lock, [&] { return fFinished >= count; });
  }
  // Waits until count renders have started.
  void WaitForRenders(std::size_t count) {
    std::unique_lock lock(fLock);
    fChanged.wait(lock, [&] { return fRendering.size() >= count; });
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
  std::mutex fLock;
  std::condition_variable fChanged;
  bool fOpen = false;
  std::vector<std::int32_t> fRendering;
  std::size_t fFinished = 0;
};

}  // namespace pvx::test
