/*
 * Encodes 16-bit samples to an MP3 file through LAME. The factory configures LAME and opens the
 * file, then passes both to the encoder, which owns them from there on. Each Write encodes, writes
 * and flushes its samples, and on success moves the count of written bytes forward. Finish
 * normally empties LAME and puts the completed VBR header over the first frame. After a failed
 * write it cuts the file to that count instead and, if a header is wanted, has it made anew from
 * the file.
 */
#include "platform/audio/lame_mp3_encoder.h"

#include <lame/lame.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/audio/mp3_vbr_header.h"

namespace pvx {

namespace {

// The channel count overrides the mode, so a one-channel format is mono even if Mode says
// JointStereo.
MPEG_mode LameMode(const TMp3Format& format) {
  if (format.Channels == 1) return MONO;
  switch (format.Mode) {
    case TMp3ChannelMode::Stereo: return STEREO;
    case TMp3ChannelMode::DualChannel: return DUAL_CHANNEL;
    default: return JOINT_STEREO;
  }
}

class TLameMp3Encoder final : public TAudioEncoder {
public:
  TLameMp3Encoder(lame_global_flags* lame, std::FILE* file, std::string path, int channels, bool xing)
      : fLame(lame), fFile(file), fPath(std::move(path)), fChannels(channels), fXing(xing) {}
  ~TLameMp3Encoder() override {
    if (fFile) std::fclose(fFile);
    lame_close(fLame);
  }

  bool Write(std::span<const std::int16_t> samples) override {
    if (fFailed) return false;
    // A frame here is one sample per channel: 2304 stereo values make 1152 frames, for which the
    // buffer below gets 1440 + 7200 = 8640 bytes.
    const int frames = static_cast<int>(samples.size() / static_cast<std::size_t>(fChannels));
    if (frames == 0) return true;
    // LAME's documented worst case for one call.
    fBuffer.resize(static_cast<std::size_t>(frames) * 5 / 4 + 7200);
    // 0 is a normal result, since LAME holds samples back until it can complete an MP3 frame.
    const int bytes =
        fChannels == 2
            ? lame_encode_buffer_interleaved(fLame, const_cast<short*>(samples.data()), frames, fBuffer.data(),
                                             static_cast<int>(fBuffer.size()))
            : lame_encode_buffer(fLame, samples.data(), nullptr, frames, fBuffer.data(),
                                 static_cast<int>(fBuffer.size()));
    // The flush makes a full disk show up here, before the bytes are counted, and not at some
    // later write.
    if (!Put(bytes) || std::fflush(fFile) != 0) {
      fFailed = true;
      return false;
    }
    fWrittenBytes += static_cast<std::uint64_t>(bytes);
    return true;
  }

  bool Finish() override {
    // The file pointer is null after the first call, so a second Finish returns false.
    if (!fFile) return false;
    if (fFailed) {
      // LAME's own header would count the frames that did not fit; the frames that did are counted anew.
      std::fclose(fFile);
      fFile = nullptr;
      // The file is cut only after fclose, which could otherwise still write buffered bytes behind
      // the cut.
      return truncate(fPath.c_str(), static_cast<off_t>(fWrittenBytes)) == 0 &&
             (!fXing || WriteXingHeader(fPath));
    }
    fBuffer.resize(7200);
    bool ok = Put(lame_encode_flush(fLame, fBuffer.data(), static_cast<int>(fBuffer.size())));
    if (ok && fXing) {
      // The first frame of the stream was a placeholder for the VBR header, now that the sizes are known.
      std::vector<unsigned char> tag(2880);
      // If the buffer is too small, LAME returns the size it needs and fills in nothing, hence the
      // comparison with tag.size().
      const std::size_t size = lame_get_lametag_frame(fLame, tag.data(), tag.size());
      ok = size <= tag.size() && std::fseek(fFile, 0, SEEK_SET) == 0 &&
           std::fwrite(tag.data(), 1, size, fFile) == size;
    }
    ok = std::fclose(fFile) == 0 && ok;
    fFile = nullptr;
    return ok;
  }

private:
  // A negative count is an error code from LAME and must be caught before the cast to an unsigned
  // size.
  bool Put(int bytes) {
    if (bytes < 0 || std::fwrite(fBuffer.data(), 1, static_cast<std::size_t>(bytes), fFile) !=
                         static_cast<std::size_t>(bytes)) {
      fFailed = true;
    }
    return !fFailed;
  }

  lame_global_flags* fLame;
  std::FILE* fFile;
  std::string fPath;
  std::uint64_t fWrittenBytes = 0;  // the stream as far as the writes that succeeded
  int fChannels;
  bool fXing;
  bool fFailed = false;
  std::vector<unsigned char> fBuffer;
};

}  // namespace

std::unique_ptr<TAudioEncoder> CreateLameMp3Encoder(const std::string& path, const TMp3Format& format) {
  if (format.Channels != 1 && format.Channels != 2) return nullptr;
  lame_global_flags* lame = lame_init();
  if (!lame) return nullptr;
  lame_set_in_samplerate(lame, format.SampleRate);
  lame_set_out_samplerate(lame, format.SampleRate);
  lame_set_num_channels(lame, format.Channels);
  lame_set_mode(lame, LameMode(format));
  lame_set_error_protection(lame, format.Checksum ? 1 : 0);
  lame_set_bWriteVbrTag(lame, format.WriteXING ? 1 : 0);
  // With no ID3 tag written ahead of it, the first frame starts at byte 0, which is where Finish
  // puts the VBR header.
  lame_set_write_id3tag_automatic(lame, 0);
  if (!format.VariableBitRate) {
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, format.BitRate);
  } else if (format.AverageBitRate) {
    lame_set_VBR(lame, vbr_abr);
    lame_set_VBR_mean_bitrate_kbps(lame, format.BitRate);
    lame_set_VBR_min_bitrate_kbps(lame, format.VBRMinBitRate);
    lame_set_VBR_max_bitrate_kbps(lame, format.VBRMaxBitRate);
  } else {
    lame_set_VBR(lame, vbr_mtrh);
    lame_set_VBR_quality(lame, static_cast<float>(format.VBRQuality));
    lame_set_VBR_min_bitrate_kbps(lame, format.VBRMinBitRate);
    lame_set_VBR_max_bitrate_kbps(lame, format.VBRMaxBitRate);
  }
  // This applies the settings above, so it has to follow them all and come before any encoding.
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return nullptr;
  }
  // Opening with "wb" empties an existing file, so it waits until LAME has accepted the settings.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    lame_close(lame);
    return nullptr;
  }
  return std::make_unique<TLameMp3Encoder>(lame, file, path, format.Channels, format.WriteXING);
}

}  // namespace pvx
