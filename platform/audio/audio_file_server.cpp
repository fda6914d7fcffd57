#include "platform/audio/audio_file_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/audio/ffmpeg_audio_encoder.h"
#include "platform/audio/lame_mp3_encoder.h"
#include "platform/os/file_names.h"

namespace pvx {

namespace {

struct TWmaProfile {
  int Profile;
  int SampleRate;
  int Channels;
  int BitRate;  // kbps
};

// wmav2 refuses rates below 24 kbps, so the smallest profile records at 24 kbps, as its dialog says.
constexpr std::array<TWmaProfile, 7> kWmaProfiles{{
    {36, 8000, 1, 24},
    {23, 22050, 2, 32},
    {16, 44100, 1, 48},
    {13, 44100, 2, 64},
    {11, 44100, 2, 96},
    {10, 44100, 2, 128},
    {8, 44100, 2, 192},
}};

// libvorbis refuses higher average rates for one channel, which the recorder's 256 and 350 kbps would ask.
constexpr int kMaxMonoVorbisKbps = 240;

constexpr std::array<int, 9> kMp3SampleRates{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

std::string ChannelsText(int channels) { return channels == 1 ? "Mono" : "Stereo"; }

std::string RateAndChannels(int sampleRate, int channels) {
  return std::to_string(sampleRate) + " Hz, " + ChannelsText(channels);
}

// A temporary file beside path, in the same folder so that the final rename stays on one file system.
bool MakeTempBeside(const std::string& path, std::string& temp) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return false;
  temp = folder + "." + base + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  fchmod(fd, 0644);  // mkstemp's 0600 would make the recording private
  close(fd);
  return true;
}

}  // namespace

struct TAudioFile2::TOutput {
  std::string Path;
  std::string TempPath;
  std::unique_ptr<TAudioEncoder> Encoder;
  int Channels = 2;
  TAudioBlock Carry;  // bytes of a sample frame split between two blocks
  bool Failed = false;
};

TAudioFile2::TAudioFile2() = default;

TAudioFile2::~TAudioFile2() { Close(); }

std::unique_ptr<TAudioEncoder> TAudioFile2::CreateEncoder(const std::string& path, int format) const {
  switch (format) {
    case kFormatWav: return TRiffWaveWriter::Create(path, fWave);
    case kFormatMp3: return CreateLameMp3Encoder(path, fMp3);
    case kFormatOgg:
      return CreateFfmpegAudioEncoder(
          path, {"ogg", "libvorbis", fOgg.SampleRate, fOgg.Channels, fOgg.BitRate * 1000, fOgg.Quality});
    case kFormatWma:
      return CreateFfmpegAudioEncoder(path, {"asf", "wmav2", fWma.SampleRate, fWma.Channels, fWma.BitRate * 1000, -1});
    default: return nullptr;
  }
}

bool TAudioFile2::CreateOutput(const std::u16string& name, int format) {
  Close();
  if (format != kFormatWav && format != kFormatMp3 && format != kFormatOgg && format != kFormatWma) return false;
  auto output = std::make_unique<TOutput>();
  if (!WideToPath(name, output->Path) || !MakeTempBeside(output->Path, output->TempPath)) return false;
  output->Encoder = CreateEncoder(output->TempPath, format);
  if (!output->Encoder) {
    unlink(output->TempPath.c_str());
    return false;
  }
  fCurrentFormat = format;
  output->Channels = Channels();
  fOutput = std::move(output);
  return true;
}

bool TAudioFile2::WriteBlock(const TAudioBlock& block) {
  if (!fOutput || fOutput->Failed) return false;
  TAudioBlock& data = fOutput->Carry;
  data.insert(data.end(), block.begin(), block.end());
  const std::size_t frameBytes = static_cast<std::size_t>(PcmFrameBytes(fOutput->Channels));
  const std::size_t whole = data.size() - data.size() % frameBytes;
  const std::span<const std::int16_t> samples(reinterpret_cast<const std::int16_t*>(data.data()), whole / 2);
  if (!fOutput->Encoder->Write(samples)) fOutput->Failed = true;
  data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(whole));
  return !fOutput->Failed;
}

bool TAudioFile2::FinishOutput() {
  if (!fOutput) return true;
  const std::unique_ptr<TOutput> output = std::move(fOutput);
  const bool ok = output->Encoder->Finish() && !output->Failed &&
                  std::rename(output->TempPath.c_str(), output->Path.c_str()) == 0;
  if (!ok) unlink(output->TempPath.c_str());
  return ok;
}

bool TAudioFile2::Close() {
  fReader.Close();
  return FinishOutput();
}

void TAudioFile2::Discard() {
  fReader.Close();
  if (fOutput) fOutput->Failed = true;
  FinishOutput();
}

bool TAudioFile2::SetWaveFormat(int sampleRate, int channels, int bitsPerSample) {
  const TWaveFormat format{sampleRate, channels, bitsPerSample};
  if (!format.IsValid()) return false;
  fWave = format;
  fCurrentFormat = kFormatWav;
  return true;
}

bool TAudioFile2::SetMp3CBRFormat(int sampleRate, int kbps, int channels) {
  if (std::find(kMp3SampleRates.begin(), kMp3SampleRates.end(), sampleRate) == kMp3SampleRates.end() ||
      kbps < 8 || kbps > 320 || (channels != 1 && channels != 2))
    return false;
  fMp3 = TMp3Format{};
  fMp3.SampleRate = sampleRate;
  fMp3.BitRate = kbps;
  fMp3.Channels = channels;
  fCurrentFormat = kFormatMp3;
  return true;
}

void TAudioFile2::SetMp3Encoder(const TAudioFile2LameEnc& encoder) {
  fMp3 = encoder.Format();
  fCurrentFormat = kFormatMp3;
}

bool TAudioFile2::SetOggFormat(int sampleRate, int channels, int kbps, int, int, std::int16_t quality) {
  const bool byQuality = quality >= 0;
  if (sampleRate < 8000 || sampleRate > 192000 || (channels != 1 && channels != 2) || quality > 1000 ||
      quality < -1 || (!byQuality && (kbps <= 0 || kbps > 1000)))
    return false;
  fOgg = {sampleRate, channels, channels == 1 ? std::min(kbps, kMaxMonoVorbisKbps) : kbps,
          byQuality ? quality / 10 : -1};
  fCurrentFormat = kFormatOgg;
  return true;
}

bool TAudioFile2::SetWmaPreset(int profile) {
  const auto found = std::find_if(kWmaProfiles.begin(), kWmaProfiles.end(),
                                  [profile](const TWmaProfile& p) { return p.Profile == profile; });
  if (found == kWmaProfiles.end()) return false;
  fWma = {found->Profile, found->SampleRate, found->Channels, found->BitRate};
  fCurrentFormat = kFormatWma;
  return true;
}

TPcmFormat TAudioFile2::OutputFormat() const {
  switch (fCurrentFormat) {
    case kFormatMp3: return {fMp3.SampleRate, fMp3.Channels};
    case kFormatOgg: return {fOgg.SampleRate, fOgg.Channels};
    case kFormatWma: return {fWma.SampleRate, fWma.Channels};
    default: return {fWave.SampleRate, fWave.Channels};
  }
}

int TAudioFile2::SampleRate() const { return fReader.IsOpen() ? fReader.SampleRate() : OutputFormat().SampleRate; }

int TAudioFile2::Channels() const { return fReader.IsOpen() ? fReader.Channels() : OutputFormat().Channels; }

std::string TAudioFile2::FormatDescription() const {
  switch (fCurrentFormat) {
    case kFormatMp3: return fMp3.Description();
    case kFormatOgg: {
      std::string text = "OGG Vorbis ";
      if (fOgg.Quality >= 0)
        text += "quality " + std::to_string(fOgg.Quality / 10) + "." + std::to_string(fOgg.Quality % 10);
      else
        text += std::to_string(fOgg.BitRate) + " kbps";
      return text + ", " + RateAndChannels(fOgg.SampleRate, fOgg.Channels);
    }
    case kFormatWma:
      return "WMA " + std::to_string(fWma.BitRate) + " kbps, " + RateAndChannels(fWma.SampleRate, fWma.Channels);
    default:
      return "WAV PCM " + std::to_string(fWave.BitsPerSample) + " bit, " +
             RateAndChannels(fWave.SampleRate, fWave.Channels);
  }
}

bool TAudioFile2::OpenRead(const std::u16string& name, int, int) {
  Close();
  std::string path;
  fOpenError = WideToPath(name, path) && fReader.Open(path) ? 0 : 1;
  return fOpenError == 0;
}

std::int64_t TAudioFile2::Length() const { return fReader.Length(); }

std::int64_t TAudioFile2::Seek(std::int64_t samples, int origin) {
  if (origin != kSeekFromStart) return -1;
  return fReader.Seek(samples);
}

TAudioBlock TAudioFile2::ReadBlock(int bytes) {
  if (bytes <= 0) return {};
  return fReader.Read(static_cast<std::size_t>(bytes));
}

}  // namespace pvx
