/*
 * Passes captured blocks through a queue to one thread, which alone writes, closes or discards the
 * file. Write and Finish change the shared state under fLock and wake Run, which empties the
 * queue, ends the file, publishes the outcome and calls the callback last.
 */
#include "recorder/app/recording_writer.h"

namespace pvx::recorder {

TRecordingWriter::TRecordingWriter(std::unique_ptr<TAudioFile2> file, std::string path, std::function<void()> finished)
    : fFile(std::move(file)), fPath(std::move(path)), fFinished(std::move(finished)), fThread([this] { Run(); }) {}

TRecordingWriter::~TRecordingWriter() {
  Finish();
  Wait();
}

void TRecordingWriter::Wait() {
  if (fThread.joinable()) fThread.join();
}

bool TRecordingWriter::Done() const {
  const std::lock_guard lock(fLock);
  return fDone;
}

void TRecordingWriter::Write(TAudioBlock block) {
  {
    const std::lock_guard lock(fLock);
    if (fFinishing) return;
    fQueue.push_back(std::move(block));
  }
  fWake.notify_one();
}

void TRecordingWriter::Finish() {
  {
    const std::lock_guard lock(fLock);
    fFinishing = true;
  }
  fWake.notify_one();
}

bool TRecordingWriter::Failed() const {
  const std::lock_guard lock(fLock);
  return fFailed;
}

bool TRecordingWriter::Kept() const {
  const std::lock_guard lock(fLock);
  return fKept;
}

void TRecordingWriter::Run() {
  bool wroteSound = false;
  bool failed = false;
  for (;;) {
    TAudioBlock block;
    {
      std::unique_lock lock(fLock);
      fWake.wait(lock, [this] { return fFinishing || !fQueue.empty(); });
      // Empty here means Finish was called; blocks queued before it have been taken by then.
      if (fQueue.empty()) break;
      block = std::move(fQueue.front());
      fQueue.pop_front();
    }
    // After a failed write the queue is still emptied, but nothing more goes into the file.
    if (failed) continue;
    if (fFile->WriteBlock(block)) {
      wroteSound = true;
    } else {
      failed = true;
      const std::lock_guard lock(fLock);
      fFailed = true;
    }
  }
  bool kept = false;
  if (wroteSound)
    kept = fFile->Close();
  else
    fFile->Discard();
  {
    const std::lock_guard lock(fLock);
    fKept = kept;
    fDone = true;
    fFailed = fFailed || (wroteSound && !kept);
  }
  // Called without fLock, so the callback can read Kept or Failed; calling Wait there would make
  // the thread join itself.
  if (fFinished) fFinished();
}

}  // namespace pvx::recorder
