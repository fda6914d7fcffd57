// Encodes and writes one recording on a thread of its own, so that a slow encoder or a slow or full disk
// never holds up the window: the window hands over captured blocks and learns the outcome when the file
// is finished.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/audio/audio_block.h"
#include "platform/audio/audio_file_server.h"

namespace pvx::recorder {

class TRecordingWriter {
public:
  // file has its output created already, under path; finished runs on the writer's thread once the output
  // is completed or dropped.
  TRecordingWriter(std::unique_ptr<TAudioFile2> file, std::string path, std::function<void()> finished);
  // Finishes the output when Finish was not called, and waits for the thread.
  ~TRecordingWriter();
  TRecordingWriter(const TRecordingWriter&) = delete;
  TRecordingWriter& operator=(const TRecordingWriter&) = delete;

  void Write(TAudioBlock block);
  // Completes the output after the blocks handed over so far. An output whose writing failed (a full
  // disk) is completed over the sound that fitted; one that received no sound is dropped, so no empty or
  // broken file remains under the name.
  void Finish();

  // Waits until the output is completed or dropped (Finish must have been called).
  void Wait();
  bool Done() const;

  // A block could not be written: the recording is cut short there.
  bool Failed() const;
  // After finished: the file stands under its name.
  bool Kept() const;
  const std::string& Path() const { return fPath; }

private:
  void Run();

  std::unique_ptr<TAudioFile2> fFile;
  const std::string fPath;
  std::function<void()> fFinished;
  mutable std::mutex fLock;
  std::condition_variable fWake;
  std::deque<TAudioBlock> fQueue;
  bool fFinishing = false;
  bool fFailed = false;
  bool fKept = false;
  bool fDone = false;
  std::thread fThread;
};

}  // namespace pvx::recorder
