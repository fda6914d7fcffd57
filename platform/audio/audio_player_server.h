// The audio player server: plays queued 16-bit PCM blocks on the default PulseAudio output.
//
// Events: the player raises its events only from ProcessEvents, on the thread that calls it, which must be
// the thread that owns the object (the user-interface thread calls it from a short timer, every 10 to 50 ms).
// Between calls nothing happens in the background; PulseAudio's own buffer carries the sound meanwhile.
// Within one call the order is: OnEndArrayPlay for each block handed to the server, then OnRequestOnLoadArray
// when the server wants more and the queue is empty, OnTimer every 100 ms, and OnEndPlay once the queue
// stayed empty after a request and everything queued has been heard. Handlers may call any method,
// Stop included.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "platform/audio/audio_block.h"
#include "platform/audio/pulse_context.h"
#include "platform/audio/pulse_stream.h"

namespace pvx {

class TAudioPlayer2 {
public:
  TAudioPlayer2();
  ~TAudioPlayer2();
  TAudioPlayer2(const TAudioPlayer2&) = delete;
  TAudioPlayer2& operator=(const TAudioPlayer2&) = delete;

  // Format of the blocks, 16-bit PCM; false (format kept) for other than 1 or 2 channels or 1..384000 Hz.
  bool SetFormat(int sampleRate, int channels) { return fFormat.Set(sampleRate, channels); }
  int BytesForMs(int ms) const { return fFormat.BytesForMs(ms); }
  void QueueBlock(const TAudioBlock& block);
  // Starts a new run, counting samples from 0; a running one ends first (with what it had queued). A stream
  // that Pause held sounds the new run at once; otherwise a new one is made. LastError is 0 when it started,
  // non-zero when no server answered or the stream was refused.
  void Play();
  // Ends the run and forgets the queue; raises no OnEndPlay. The stream leaves the server.
  void Stop();
  // Ends the run as Stop does, but holds the server's stream, silenced and emptied, for the next Play: a
  // pause, or a jump to another place, goes on without the wait for a new stream.
  void Pause();
  int LastError() const { return fLastError; }
  // Sample frames heard since Play.
  std::int64_t Position() const;
  std::int64_t SamplesToMs(std::int64_t samples) const;

  void ProcessEvents();

  std::function<void()> OnEndArrayPlay;
  std::function<void()> OnRequestOnLoadArray;
  std::function<void()> OnEndPlay;
  std::function<void(std::int64_t samples, int leftLevel, int rightLevel)> OnTimer;

private:
  struct TWritten {
    std::int64_t EndFrame;
    TPeakLevels Peaks;
  };

  bool WriteQueued(int& finishedBlocks);
  // Ends the run; with hold, keeps a sound stream corked and flushed for the next one.
  void FinishRun(bool hold = false);
  // The stream held from an earlier run, when it can carry the next one; closed otherwise.
  bool KeepHeldStream();
  bool ConnectStream();

  TPcmFormat fFormat;
  int fLastError = 0;
  std::unique_ptr<TPulseContext> fPulse;
  TPulseStream fStream;
  TPcmFormat fStreamFormat;  // of fStream
  bool fRunning = false;     // a run sounds on fStream; otherwise the stream, if any, is held
  mutable std::int64_t fLastPosition = 0;  // of the run, which never goes back
  std::deque<TAudioBlock> fQueue;
  std::size_t fFrontOffset = 0;  // bytes of the front block already written
  std::int64_t fWrittenFrames = 0;
  std::int64_t fFinalPosition = 0;  // of the run that ended
  std::deque<TWritten> fWritten;  // peaks of what is written but not yet heard
  pa_operation* fDrain = nullptr;
  std::chrono::steady_clock::time_point fLastTimer;
};

}  // namespace pvx
