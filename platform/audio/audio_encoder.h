// One output file being encoded: the WAV, MP3, OGG and WMA writers behind the file server.
#pragma once

#include <cstdint>
#include <span>

namespace pvx {

class TAudioEncoder {
public:
  virtual ~TAudioEncoder() = default;
  // Appends interleaved 16-bit samples in the format the encoder was made for (whole frames only), and
  // hands what it encoded to the system at once, so that a process that dies (a crash, a kill) leaves a
  // file that plays up to its last call. False once the encoder or its file has failed; the file is then
  // not whole.
  virtual bool Write(std::span<const std::int16_t> samples) = 0;
  // Flushes what the encoder holds back and completes the file; false when it could not. After a failed
  // Write (a full disk, say) it completes the file over what was written before that call instead, so the
  // sound that fitted plays; false when even that could not be done.
  virtual bool Finish() = 0;
};

}  // namespace pvx
