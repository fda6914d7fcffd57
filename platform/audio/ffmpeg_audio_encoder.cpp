/*
 * Encodes interleaved 16-bit samples to a file through an FFmpeg encoder and muxer, and can also
 * copy a file's audio into a new container without decoding it. Samples pass from Write into one
 * float queue per channel, leave in encoder-sized frames through SendFrame, and come back as
 * packets that DrainPackets hands to the muxer. Open must succeed before Write, and Finish sends
 * the remainder and ends the file. A failed encode or packet write sets a flag that sticks: Write
 * then refuses, and Finish cuts the file to the length noted by Flush.
 */
#include "platform/audio/ffmpeg_audio_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace pvx {

namespace {

class TFfmpegAudioEncoder final : public TAudioEncoder {
public:
  ~TFfmpegAudioEncoder() override {
    av_frame_free(&fFrame);
    av_packet_free(&fPacket);
    avcodec_free_context(&fCodec);
    // The I/O handle is still open here only if Finish did not run. It needs its own close, since
    // avformat_free_context frees the streams but not the handle.
    if (fFormat) {
      if (fFormat->pb) avio_closep(&fFormat->pb);
      avformat_free_context(fFormat);
    }
  }

  // A false return can leave some members allocated; the destructor releases them, so a failed
  // object is only fit to be destroyed.
  bool Open(const std::string& path, const TFfmpegEncoding& encoding) {
    const AVCodec* codec = avcodec_find_encoder_by_name(encoding.Codec);
    if (!codec || avformat_alloc_output_context2(&fFormat, nullptr, encoding.Container, path.c_str()) < 0)
      return false;
    fCodec = avcodec_alloc_context3(codec);
    fStream = avformat_new_stream(fFormat, nullptr);
    fFrame = av_frame_alloc();
    fPacket = av_packet_alloc();
    if (!fCodec || !fStream || !fFrame || !fPacket) return false;
    // Planar float gives one plane per channel, which SendFrame relies on when it copies. An
    // encoder that does not take this format fails in avcodec_open2.
    fCodec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    fCodec->sample_rate = encoding.SampleRate;
    av_channel_layout_default(&fCodec->ch_layout, encoding.Channels);
    fCodec->time_base = {1, encoding.SampleRate};
    if (encoding.Quality >= 0) {
      fCodec->flags |= AV_CODEC_FLAG_QSCALE;
      // Multiplying before dividing keeps the tenths: quality 45 gives 118 * 45 / 10 = 531, which
      // stands for 4.5.
      fCodec->global_quality = FF_QP2LAMBDA * encoding.Quality / 10;
    } else {
      fCodec->bit_rate = encoding.BitRate;
    }
    // Such containers keep the codec's setup data in their header, so the flag has to be set
    // before the encoder is opened.
    if (fFormat->oformat->flags & AVFMT_GLOBALHEADER) fCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(fCodec, codec, nullptr) < 0) return false;
    if (avcodec_parameters_from_context(fStream->codecpar, fCodec) < 0) return false;
    fStream->time_base = fCodec->time_base;
    fChannels = encoding.Channels;
    // A frame size of 0 means the encoder takes any number of samples; 1024 is then just the chunk
    // size.
    fFrameSize = fCodec->frame_size > 0 ? fCodec->frame_size : 1024;
    fSmallLastFrame = (codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
    fPending.resize(static_cast<std::size_t>(fChannels));
    fPath = path;
    return avio_open(&fFormat->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
           avformat_write_header(fFormat, nullptr) >= 0;
  }

  bool Write(std::span<const std::int16_t> samples) override {
    if (fFailed) return false;
    // The channel count starts again at 0 on each call, so samples must begin with the first
    // channel and hold whole frames. The division maps -32768 to -1.0 and 32767 to just below 1.0.
    for (std::size_t i = 0; i < samples.size(); ++i)
      fPending[i % static_cast<std::size_t>(fChannels)].push_back(static_cast<float>(samples[i]) / 32768.0f);
    std::size_t used = 0;
    // With 2500 samples queued per channel and a frame size of 1024, two frames go out, used
    // becomes 2048 and 452 samples wait for the next call.
    while (!fFailed && fPending[0].size() - used >= static_cast<std::size_t>(fFrameSize)) {
      SendFrame(used, fFrameSize);
      used += static_cast<std::size_t>(fFrameSize);
    }
    for (auto& channel : fPending) channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(used));
    if (!fFailed) Flush();
    return !fFailed;
  }

  bool Finish() override {
    if (fFinished) return false;
    fFinished = true;
    if (fFailed) {
      // The pages or packets written whole before the failure stay; no trailer fits after them.
      avio_closep(&fFormat->pb);
      return fWrittenBytes > 0 && truncate(fPath.c_str(), fWrittenBytes) == 0;
    }
    if (!fPending[0].empty()) {
      const int left = static_cast<int>(fPending[0].size());
      // Silence fills the last frame for encoders that take only full ones: 452 samples left of
      // 1024 get 572 zeros.
      if (!fSmallLastFrame)
        for (auto& channel : fPending) channel.resize(static_cast<std::size_t>(fFrameSize), 0.0f);
      SendFrame(0, fSmallLastFrame ? left : fFrameSize);
    }
    if (!fFailed) {
      // A null frame tells the encoder that the input has ended, so DrainPackets now runs until
      // AVERROR_EOF.
      if (avcodec_send_frame(fCodec, nullptr) < 0) fFailed = true;
      else DrainPackets();
    }
    bool ok = !fFailed && av_write_trailer(fFormat) >= 0;
    // The close stands first in the condition so that it happens even when the trailer failed.
    ok = avio_closep(&fFormat->pb) >= 0 && ok;
    return ok;
  }

private:
  // What the muxer holds goes to the file: a page of Ogg at once; ASF keeps a partial packet back.
  void Flush() {
    // A null packet asks the muxer to write out what it holds, which is allowed only for muxers
    // with this flag.
    if ((fFormat->oformat->flags & AVFMT_ALLOW_FLUSH) && av_write_frame(fFormat, nullptr) < 0) fFailed = true;
    avio_flush(fFormat->pb);
    if (fFormat->pb->error < 0) fFailed = true;
    else fWrittenBytes = avio_tell(fFormat->pb);
  }

  void SendFrame(std::size_t offset, int frames) {
    // The encoder may still hold a reference to the previous buffer, so each frame gets a new one.
    // The unref also resets the fields, which is why all are set again.
    av_frame_unref(fFrame);
    fFrame->format = fCodec->sample_fmt;
    fFrame->nb_samples = frames;
    fFrame->sample_rate = fCodec->sample_rate;
    fFrame->pts = fNextPts;
    if (av_channel_layout_copy(&fFrame->ch_layout, &fCodec->ch_layout) < 0 || av_frame_get_buffer(fFrame, 0) < 0) {
      fFailed = true;
      return;
    }
    for (int c = 0; c < fChannels; ++c) {
      auto& channel = fPending[static_cast<std::size_t>(c)];
      std::copy_n(channel.begin() + static_cast<std::ptrdiff_t>(offset), frames,
                  reinterpret_cast<float*>(fFrame->data[c]));
    }
    // Timestamps count samples, matching the time base of 1 / SampleRate: full frames of 1024
    // start at 0, 1024, 2048.
    fNextPts += frames;
    if (avcodec_send_frame(fCodec, fFrame) < 0) fFailed = true;
    else DrainPackets();
  }

  void DrainPackets() {
    for (;;) {
      const int result = avcodec_receive_packet(fCodec, fPacket);
      // Both results are normal ends: the encoder wants more input, or it is fully drained.
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
      if (result < 0) {
        fFailed = true;
        return;
      }
      // avformat_write_header may have replaced the stream's time base with one the container
      // prefers.
      av_packet_rescale_ts(fPacket, fCodec->time_base, fStream->time_base);
      fPacket->stream_index = fStream->index;
      if (av_interleaved_write_frame(fFormat, fPacket) < 0) {
        fFailed = true;
        return;
      }
    }
  }

  AVFormatContext* fFormat = nullptr;
  AVCodecContext* fCodec = nullptr;
  AVStream* fStream = nullptr;
  AVFrame* fFrame = nullptr;
  AVPacket* fPacket = nullptr;
  int fChannels = 0;
  int fFrameSize = 0;
  bool fSmallLastFrame = false;
  std::int64_t fNextPts = 0;
  std::vector<std::vector<float>> fPending;
  std::string fPath;
  std::int64_t fWrittenBytes = 0;  // the file as far as the last flush that succeeded
  bool fFailed = false;
  bool fFinished = false;
};

bool CopyAudioPackets(AVFormatContext* input, AVFormatContext* output, const std::string& to) {
  const int audio = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (audio < 0) return false;
  AVStream* stream = avformat_new_stream(output, nullptr);
  if (!stream || avcodec_parameters_copy(stream->codecpar, input->streams[audio]->codecpar) < 0) return false;
  // The input container's tag may mean nothing in the output one; 0 lets the muxer choose its own.
  stream->codecpar->codec_tag = 0;
  stream->time_base = input->streams[audio]->time_base;
  if (avio_open(&output->pb, to.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(output, nullptr) < 0)
    return false;
  AVPacket* packet = av_packet_alloc();
  bool ok = packet != nullptr;
  // A damaged end (the writer died in the middle of a packet) ends the copy, not the recovery.
  while (ok && av_read_frame(input, packet) >= 0) {
    if (packet->stream_index == audio) {
      av_packet_rescale_ts(packet, input->streams[audio]->time_base, stream->time_base);
      // The output has a single stream, whatever index the audio had in the input.
      packet->stream_index = 0;
      packet->pos = -1;
      ok = av_interleaved_write_frame(output, packet) >= 0;
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  return ok && av_write_trailer(output) >= 0;
}

}  // namespace

bool RemuxAudioFile(const std::string& from, const std::string& to) {
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, from.c_str(), nullptr, nullptr) < 0) return false;
  AVFormatContext* output = nullptr;
  bool ok = avformat_find_stream_info(input, nullptr) >= 0 &&
            avformat_alloc_output_context2(&output, nullptr, nullptr, to.c_str()) >= 0 &&
            CopyAudioPackets(input, output, to);
  if (output) {
    // Buffered bytes may reach the disk only at the close, so its result counts towards success.
    if (output->pb) ok = avio_closep(&output->pb) >= 0 && ok;
    avformat_free_context(output);
  }
  avformat_close_input(&input);
  if (!ok) unlink(to.c_str());
  return ok;
}

std::unique_ptr<TAudioEncoder> CreateFfmpegAudioEncoder(const std::string& path, const TFfmpegEncoding& encoding) {
  if (encoding.SampleRate <= 0 || (encoding.Channels != 1 && encoding.Channels != 2)) return nullptr;
  auto encoder = std::make_unique<TFfmpegAudioEncoder>();
  if (!encoder->Open(path, encoding)) return nullptr;
  return encoder;
}

}  // namespace pvx
