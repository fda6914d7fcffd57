#include "platform/audio/audio_file_server.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/audio/ffmpeg_audio_encoder.h"
#include "platform/audio/lame_mp3_encoder.h"
#include "platform/audio/mp3_vbr_header.h"
#include "platform/os/file_names.h"
#include "platform/os/file_stream.h"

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

// The temporary name of an output: "." + its name + "." + six characters of mkstemp.
constexpr std::size_t kTempSuffix = 7;
constexpr std::array<const char*, 4> kOutputExtensions{".wav", ".mp3", ".ogg", ".wma"};
// The longest name a folder takes when it does not say.
constexpr std::size_t kNameMax = 255;

// The longest file name the folder takes, in bytes.
std::size_t NameMaxOf(const std::string& folder) {
  const long most = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<std::size_t>(most) : kNameMax;
}

// The name the temporary file is made for: the output's own, or, when that leaves no room for the
// temporary name's additions, as much of it as fits, ending where a character ends, and its extension.
std::string TempBase(const std::string& base, std::size_t most) {
  if (1 + base.size() + kTempSuffix <= most) return base;
  const std::string extension = std::filesystem::path(base).extension().string();
  const std::size_t room = most - 1 - kTempSuffix;
  const std::size_t kept = extension.size() < room ? room - extension.size() : room;
  std::size_t cut = std::min(kept, base.size());
  while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;  // a UTF-8 continuation byte
  return base.substr(0, cut) + (extension.size() < room ? extension : std::string());
}

// A temporary file beside path, in the same folder so that the final rename stays on one file system.
// Its descriptor stays open with a lock that tells other processes it is being written; the lock goes
// with the process, so a file left locked by nobody was left by a process that died. False with errno
// set when it cannot be made; ENAMETOOLONG when the name is longer than the folder takes.
bool MakeTempBeside(const std::string& path, std::string& temp, int& lock) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) {
    errno = EINVAL;
    return false;
  }
  const std::size_t most = NameMaxOf(folder);
  if (base.size() > most) {
    errno = ENAMETOOLONG;
    return false;
  }
  temp = folder + "." + TempBase(base, most) + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);  // a program started meanwhile must not hold the lock
  if (fd < 0) return false;
  fchmod(fd, NewFileMode());  // mkstemp's 0600 would make the recording private
  flock(fd, LOCK_EX | LOCK_NB);
  lock = fd;
  return true;
}

// The extension of a name in lower case, with its dot; empty when it has none.
std::string LowerExtension(const std::string& name) {
  std::string extension = std::filesystem::path(name).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension;
}

// The name an output's temporary file was made for, or empty when name is no such temporary file.
std::string IntendedName(const std::string& name) {
  if (name.size() <= 1 + kTempSuffix || name[0] != '.' || name[name.size() - kTempSuffix] != '.') return {};
  const std::string intended = name.substr(1, name.size() - 1 - kTempSuffix);
  const std::string extension = LowerExtension(intended);
  const bool audio = std::find_if(kOutputExtensions.begin(), kOutputExtensions.end(),
                                  [&](const char* known) { return extension == known; }) != kOutputExtensions.end();
  return audio && intended.size() > extension.size() ? intended : std::string();
}

// A name in folder for a recovered recording that takes no existing file's place.
std::filesystem::path FreeNameFor(const std::filesystem::path& folder, const std::string& intended) {
  std::error_code error;
  std::filesystem::path target = folder / intended;
  const std::filesystem::path plain(intended);
  for (int n = 1; std::filesystem::exists(target, error); ++n) {
    const std::string mark = n == 1 ? " (recovered)" : " (recovered " + std::to_string(n) + ")";
    target = folder / (plain.stem().string() + mark + plain.extension().string());
  }
  return target;
}

// True when the leftover file holds sound: WAV data after its header was set right, or any bytes.
bool HoldsSound(const std::filesystem::path& path, const std::string& intended) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size == 0) return false;
  return LowerExtension(intended) != ".wav" || TRiffWaveWriter::Repair(path.string()) > 0;
}

}  // namespace

struct TAudioFile2::TOutput {
  ~TOutput() {
    if (Lock >= 0) close(Lock);
  }
  std::string Path;
  std::string TempPath;
  int Lock = -1;  // held on the temporary file while it is written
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
  fCreateError = EINVAL;
  if (format != kFormatWav && format != kFormatMp3 && format != kFormatOgg && format != kFormatWma) return false;
  auto output = std::make_unique<TOutput>();
  if (!WideToPath(name, output->Path)) return false;
  if (!MakeTempBeside(output->Path, output->TempPath, output->Lock)) {
    fCreateError = errno;
    return false;
  }
  output->Encoder = CreateEncoder(output->TempPath, format);
  if (!output->Encoder) {
    fCreateError = EIO;
    unlink(output->TempPath.c_str());
    return false;
  }
  fCreateError = 0;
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

bool TAudioFile2::FinishOutput(bool keep) {
  if (!fOutput) return true;
  const std::unique_ptr<TOutput> output = std::move(fOutput);
  // After a failed write the encoder completes the file over the sound that fitted, which is kept too. A file
  // not kept is not completed: the encoder closes it as it goes.
  const bool ok = keep && output->Encoder->Finish() &&
                  std::rename(output->TempPath.c_str(), output->Path.c_str()) == 0;
  if (!ok) unlink(output->TempPath.c_str());
  return ok;
}

std::vector<std::string> TAudioFile2::RecoverOutputs(const std::string& folder) {
  // Listed first: renaming within the folder while reading it might show an entry twice or not at all.
  std::vector<std::filesystem::directory_entry> leftovers;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (!IntendedName(entry.path().filename().string()).empty() && entry.is_regular_file(error))
      leftovers.push_back(entry);
  std::vector<std::string> recovered;
  for (const auto& entry : leftovers) {
    const std::string intended = IntendedName(entry.path().filename().string());
    const int fd = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    // A lock that cannot be had is held by the process still writing the file.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (!HoldsSound(entry.path(), intended)) {
        unlink(entry.path().c_str());
      } else {
        const std::filesystem::path target = FreeNameFor(entry.path().parent_path(), intended);
        // An ASF header tells the length only once its writer finished; a copy of the packets gets one.
        // Without it the file still plays, and is kept as it is.
        if (LowerExtension(intended) == ".mp3") WriteXingHeader(entry.path().string());
        if (LowerExtension(intended) == ".wma" && RemuxAudioFile(entry.path().string(), target.string())) {
          unlink(entry.path().c_str());
          recovered.push_back(target.string());
        } else if (std::rename(entry.path().c_str(), target.c_str()) == 0) {
          recovered.push_back(target.string());
        }
      }
    }
    close(fd);
  }
  std::sort(recovered.begin(), recovered.end());
  return recovered;
}

bool TAudioFile2::Close() {
  fReader.Close();
  return FinishOutput(true);
}

void TAudioFile2::Discard() {
  fReader.Close();
  FinishOutput(false);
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
