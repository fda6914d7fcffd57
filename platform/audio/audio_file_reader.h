// Decoder of audio files (any format libavformat reads) into 16-bit PCM at the file's own sample rate,
// with one or two channels (more are mixed down to two).
#pragma once

#include <cstdint>
#include <string>

#include "platform/audio/audio_block.h"

struct AVFormatContext;
struct AVCodecContext;
struct SwrContext;
struct AVPacket;
struct AVFrame;
struct AVChannelLayout;

namespace pvx {

class TAudioFileReader {
public:
  TAudioFileReader() = default;
  ~TAudioFileReader();
  TAudioFileReader(const TAudioFileReader&) = delete;
  TAudioFileReader& operator=(const TAudioFileReader&) = delete;

  // False (and closed) when the file cannot be read or holds no decodable audio.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fFormat != nullptr; }

  int SampleRate() const { return fSampleRate; }
  int Channels() const { return fChannels; }
  // Length in sample frames, as the container states it, or as its packets span when it states none.
  std::int64_t Length() const { return fLength; }
  // Moves to a sample frame (clamped to 0..Length); returns the frame reached, -1 when the file cannot seek.
  std::int64_t Seek(std::int64_t frame);
  // Up to maxBytes of PCM, whole frames; empty at the end of the file.
  TAudioBlock Read(std::size_t maxBytes);

private:
  bool DecodeMore();
  bool TakeFrame();
  bool SeekDemuxer(std::int64_t frame);
  bool SetUpResampler(const AVChannelLayout& layout, int format, int rate);

  AVFormatContext* fFormat = nullptr;
  AVCodecContext* fCodec = nullptr;
  SwrContext* fResampler = nullptr;
  AVPacket* fPacket = nullptr;
  AVFrame* fFrame = nullptr;
  int fStreamIndex = -1;
  int fSampleRate = 0;
  int fChannels = 0;
  // What the resampler takes in.
  int fInputFormat = -1;
  int fInputRate = 0;
  int fInputChannels = 0;
  std::int64_t fLength = 0;
  std::int64_t fSkipUntil = -1;  // after a seek: frames before this one are dropped
  std::int64_t fNextStart = -1;  // after a seek: where the next decoded frame starts, -1 = from its stamp
  bool fLandedLate = false;      // after a seek: the first frame decoded starts beyond fSkipUntil
  // Positions count decoded frames from the start. Decoders that skip priming samples or hold frames back
  // label their output with stamps that are off by a fixed amount; the second frame decoded from the
  // start tells that amount (the first may be cut short by the skipping).
  bool fCalibrating = true;
  std::int64_t fDecoded = 0;
  std::int64_t fOrigin = 0;
  // Stamps coarser than a sample (ASF counts milliseconds) are snapped to the grid of whole decoder frames.
  std::int64_t fFirstFrameSamples = 0;
  std::int64_t fFrameSamples = 0;
  std::int64_t fFirstPacketStamp = 0;  // in the stream's time base
  bool fHaveFirstPacket = false;
  bool fEnd = false;
  TAudioBlock fPending;
};

}  // namespace pvx
