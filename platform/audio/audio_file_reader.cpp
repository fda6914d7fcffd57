#include "platform/audio/audio_file_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace pvx {

namespace {

// Decoding a damaged file ends after this many packets in a row that yield no frame.
constexpr int kMaxFruitlessPackets = 10000;

// The length in sample frames of a file whose container states none (a recording cut short before its
// header got its sizes), as players find it: from the start of the stream's first packet to the end of
// its last. 0 when it has no stamped packets.
std::int64_t MeasuredLength(const std::string& path, int streamIndex, int sampleRate) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) return 0;
  AVPacket* packet = av_packet_alloc();
  std::int64_t first = AV_NOPTS_VALUE, end = AV_NOPTS_VALUE;
  while (packet && streamIndex < static_cast<int>(format->nb_streams) && av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == streamIndex && packet->pts != AV_NOPTS_VALUE) {
      first = first == AV_NOPTS_VALUE ? packet->pts : std::min(first, packet->pts);
      end = end == AV_NOPTS_VALUE ? packet->pts + packet->duration : std::max(end, packet->pts + packet->duration);
    }
    av_packet_unref(packet);
  }
  std::int64_t length = 0;
  if (first != AV_NOPTS_VALUE)
    length = av_rescale_q(end - first, format->streams[streamIndex]->time_base, {1, sampleRate});
  av_packet_free(&packet);
  avformat_close_input(&format);
  return std::max<std::int64_t>(0, length);
}

}  // namespace

TAudioFileReader::~TAudioFileReader() { Close(); }

void TAudioFileReader::Close() {
  av_frame_free(&fFrame);
  av_packet_free(&fPacket);
  swr_free(&fResampler);
  avcodec_free_context(&fCodec);
  avformat_close_input(&fFormat);
  fStreamIndex = -1;
  fSampleRate = fChannels = 0;
  fInputFormat = -1;
  fInputRate = fInputChannels = 0;
  fLength = 0;
  fSkipUntil = -1;
  fNextStart = -1;
  fLandedLate = false;
  fCalibrating = true;
  fDecoded = 0;
  fOrigin = 0;
  fFirstFrameSamples = fFrameSamples = 0;
  fFirstPacketStamp = 0;
  fHaveFirstPacket = false;
  fEnd = false;
  fPending.clear();
}

bool TAudioFileReader::Open(const std::string& path) {
  Close();
  const AVCodec* decoder = nullptr;
  bool ok = avformat_open_input(&fFormat, path.c_str(), nullptr, nullptr) == 0 &&
            avformat_find_stream_info(fFormat, nullptr) >= 0 &&
            (fStreamIndex = av_find_best_stream(fFormat, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0)) >= 0 &&
            (fCodec = avcodec_alloc_context3(decoder)) != nullptr &&
            avcodec_parameters_to_context(fCodec, fFormat->streams[fStreamIndex]->codecpar) >= 0 &&
            avcodec_open2(fCodec, decoder, nullptr) == 0 && fCodec->sample_rate > 0 &&
            fCodec->ch_layout.nb_channels > 0;
  if (ok) {
    fSampleRate = fCodec->sample_rate;
    fChannels = std::min(2, fCodec->ch_layout.nb_channels);
    ok = SetUpResampler(fCodec->ch_layout, fCodec->sample_fmt, fCodec->sample_rate);
  }
  ok = ok && (fPacket = av_packet_alloc()) != nullptr && (fFrame = av_frame_alloc()) != nullptr;
  if (!ok) {
    Close();
    return false;
  }
  const AVStream* stream = fFormat->streams[fStreamIndex];
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    fLength = av_rescale_q(stream->duration, stream->time_base, {1, fSampleRate});
  else if (fFormat->duration != AV_NOPTS_VALUE && fFormat->duration > 0)
    fLength = av_rescale_q(fFormat->duration, {1, AV_TIME_BASE}, {1, fSampleRate});
  else
    fLength = MeasuredLength(path, fStreamIndex, fSampleRate);
  DecodeMore();  // two frames learn the offset of the stamps
  DecodeMore();
  return true;
}

// The resampler from decoded frames of this layout, sample format and rate to the reader's own PCM.
bool TAudioFileReader::SetUpResampler(const AVChannelLayout& layout, int format, int rate) {
  swr_free(&fResampler);
  fInputFormat = format;
  fInputRate = rate;
  fInputChannels = layout.nb_channels;
  if (layout.nb_channels <= 0 || rate <= 0) return false;
  AVChannelLayout in{};
  bool ok = true;
  if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&in, layout.nb_channels);
  else
    ok = av_channel_layout_copy(&in, &layout) == 0;
  AVChannelLayout out{};
  av_channel_layout_default(&out, fChannels);
  ok = ok &&
       swr_alloc_set_opts2(&fResampler, &out, AV_SAMPLE_FMT_S16, fSampleRate, &in,
                           static_cast<AVSampleFormat>(format), rate, 0, nullptr) == 0 &&
       swr_init(fResampler) == 0;
  av_channel_layout_uninit(&in);
  av_channel_layout_uninit(&out);
  return ok;
}

bool TAudioFileReader::SeekDemuxer(std::int64_t frame) {
  const AVStream* stream = fFormat->streams[fStreamIndex];
  const std::int64_t timestamp =
      frame == 0 ? fFirstPacketStamp : av_rescale_q(frame + fOrigin, {1, fSampleRate}, stream->time_base);
  if (av_seek_frame(fFormat, fStreamIndex, timestamp, AVSEEK_FLAG_BACKWARD) < 0) return false;
  avcodec_flush_buffers(fCodec);
  if (fResampler) {
    swr_close(fResampler);
    swr_init(fResampler);
  }
  fPending.clear();
  fEnd = false;
  fCalibrating = false;
  fNextStart = frame == 0 ? 0 : -1;
  return true;
}

std::int64_t TAudioFileReader::Seek(std::int64_t frame) {
  if (!IsOpen()) return -1;
  frame = std::clamp<std::int64_t>(frame, 0, fLength);
  // Containers without an index land where their stamps guess; when that is past the frame, jump further
  // back (half a second, then twice as far each time) and decode forward.
  for (std::int64_t back = 0;; back = back == 0 ? fSampleRate / 2 : back * 2) {
    const std::int64_t from = std::max<std::int64_t>(0, frame - back);
    if (!SeekDemuxer(from)) return -1;
    fSkipUntil = frame;
    fLandedLate = false;
    DecodeMore();
    if (!fLandedLate || from == 0) break;
  }
  fSkipUntil = -1;
  return frame;
}

TAudioBlock TAudioFileReader::Read(std::size_t maxBytes) {
  if (!IsOpen() || fChannels == 0) return {};
  maxBytes -= maxBytes % static_cast<std::size_t>(PcmFrameBytes(fChannels));
  while (fPending.size() < maxBytes && DecodeMore()) {
  }
  const std::size_t n = std::min(maxBytes, fPending.size());
  TAudioBlock block(fPending.begin(), fPending.begin() + static_cast<std::ptrdiff_t>(n));
  fPending.erase(fPending.begin(), fPending.begin() + static_cast<std::ptrdiff_t>(n));
  return block;
}

bool TAudioFileReader::DecodeMore() {
  int fruitless = 0;
  while (!fEnd && fruitless < kMaxFruitlessPackets) {
    const int received = avcodec_receive_frame(fCodec, fFrame);
    if (received == 0) {
      fruitless = 0;
      if (TakeFrame()) return true;
      continue;
    }
    if (received != AVERROR(EAGAIN)) break;  // the end, or a decoder that cannot go on
    ++fruitless;
    if (av_read_frame(fFormat, fPacket) < 0) {
      avcodec_send_packet(fCodec, nullptr);  // drain what the decoder holds back
      continue;
    }
    if (fPacket->stream_index == fStreamIndex) {
      if (!fHaveFirstPacket && fPacket->pts != AV_NOPTS_VALUE) {
        fFirstPacketStamp = fPacket->pts;
        fHaveFirstPacket = true;
      }
      avcodec_send_packet(fCodec, fPacket);  // a bad packet is skipped
    }
    av_packet_unref(fPacket);
  }
  fEnd = true;
  return false;
}

// Converts the decoded frame into pending PCM, dropping what lies before a seek target. False when the
// frame contributed nothing.
bool TAudioFileReader::TakeFrame() {
  // A stream may change its channels, sample format or rate part-way (damaged MP3 data does): such a frame
  // gets a resampler of its own, as a resampler reading it with the old layout reads planes it lacks.
  const bool changed = fFrame->format != fInputFormat || fFrame->sample_rate != fInputRate ||
                       fFrame->ch_layout.nb_channels != fInputChannels;
  if ((changed && !SetUpResampler(fFrame->ch_layout, fFrame->format, fFrame->sample_rate)) || !fResampler) {
    av_frame_unref(fFrame);
    return false;
  }
  const int outFrames = swr_get_out_samples(fResampler, fFrame->nb_samples);
  if (outFrames <= 0) return false;
  TAudioBlock converted(static_cast<std::size_t>(outFrames) * static_cast<std::size_t>(PcmFrameBytes(fChannels)));
  std::uint8_t* out = converted.data();
  const int got = swr_convert(fResampler, &out, outFrames, const_cast<const std::uint8_t**>(fFrame->extended_data),
                              fFrame->nb_samples);
  const std::int64_t pts = fFrame->best_effort_timestamp;
  av_frame_unref(fFrame);
  if (got <= 0) return false;
  converted.resize(static_cast<std::size_t>(got) * static_cast<std::size_t>(PcmFrameBytes(fChannels)));
  const AVStream* stream = fFormat->streams[fStreamIndex];
  const std::int64_t stamp = pts == AV_NOPTS_VALUE ? -1 : av_rescale_q(pts, stream->time_base, {1, fSampleRate});
  if (fCalibrating) {
    if (fDecoded > 0 && stamp >= 0) {
      fOrigin = stamp - fDecoded;
      fFrameSamples = got;
      fCalibrating = false;
    }
    if (fDecoded == 0) fFirstFrameSamples = got;
    fDecoded += got;
  }
  if (fSkipUntil >= 0) {
    // A frame without a stamp is taken to start where it was asked for.
    std::int64_t start = fNextStart >= 0 ? fNextStart : stamp >= 0 ? stamp - fOrigin : fSkipUntil;
    if (fNextStart < 0 && stamp >= 0 && fFrameSamples > 0 && av_q2d(stream->time_base) * fSampleRate > 1) {
      const std::int64_t frames = (start - fFirstFrameSamples + fFrameSamples / 2) / fFrameSamples;
      start = fFirstFrameSamples + std::max<std::int64_t>(0, frames) * fFrameSamples;
    }
    fNextStart = start + got;
    if (start > fSkipUntil) fLandedLate = true;
    const std::int64_t drop = std::clamp<std::int64_t>(fSkipUntil - start, 0, got);
    if (drop >= got) return false;
    converted.erase(converted.begin(), converted.begin() + drop * PcmFrameBytes(fChannels));
    fSkipUntil = -1;
  }
  fPending.insert(fPending.end(), converted.begin(), converted.end());
  return true;
}

}  // namespace pvx
