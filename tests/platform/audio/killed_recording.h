// A recording whose process is killed (SIGKILL, as a crash ends it) while it writes: a child process
// writes seconds of a 440 Hz tone into an output in blocks of 200 ms, says so, and is killed before it
// closes the output.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/audio/audio_file_server.h"
#include "platform/os/file_names.h"
#include "tests/platform/audio/audio_test_signals.h"

namespace pvx::test {

// True once the child wrote every block and was killed; setup chooses the output's settings.
inline bool KillWhileRecording(const std::string& path, int format, const std::function<void(TAudioFile2&)>& setup,
                               double seconds) {
  int written[2];
  if (pipe(written) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(written[0]);
    TAudioFile2 file;
    setup(file);
    if (!file.CreateOutput(PathToWide(path), format)) _exit(1);
    const auto samples = SineSamples(file.SampleRate(), file.Channels(), seconds, 440, 0.5);
    const std::size_t step = static_cast<std::size_t>(PcmBytesForMs(file.SampleRate(), file.Channels(), 200)) / 2;
    for (std::size_t at = 0; at < samples.size(); at += step)
      if (!file.WriteBlock(SamplesToBlock({samples.data() + at, std::min(step, samples.size() - at)}))) _exit(1);
    const char done = 'x';
    if (write(written[1], &done, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(written[1]);
  pollfd ready{written[0], POLLIN, 0};
  char done = 0;
  const bool wrote = poll(&ready, 1, 60000) > 0 && read(written[0], &done, 1) == 1;
  close(written[0]);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return wrote;
}

}  // namespace pvx::test
