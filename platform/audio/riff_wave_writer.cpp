/*
 * Writes a 44-byte header and then the samples, converted to the sample size of the file. Create
 * starts with a header for no data, each Write appends and then rewrites the header, and Finish
 * pads and closes. Write relies on the file position being at the end of the data, so it seeks
 * back there after each header. The byte count grows only once a whole Write has succeeded; after
 * a failure Finish cuts the file to that count and lets Repair set the sizes again.
 */
#include "platform/audio/riff_wave_writer.h"

#include <unistd.h>

#include <array>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace pvx {

namespace {

// 12 bytes up to "WAVE", 24 for the format chunk and 8 for the tag and size of the data chunk. The
// fixed offsets in Repair rest on this layout.
constexpr std::uint32_t kHeaderBytes = 44;
// The RIFF size field must also hold the header after "RIFF" and a pad byte.
constexpr std::uint64_t kMaxDataBytes = std::numeric_limits<std::uint32_t>::max() - kHeaderBytes;

// Puts the lowest byte first whatever the byte order of the machine, and drops what lies above the
// given count: 44100 (0xAC44) in four bytes is 44 AC 00 00.
void PutLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutTag(std::vector<std::uint8_t>& out, std::string_view tag) { out.insert(out.end(), tag.begin(), tag.end()); }

}  // namespace

bool TWaveFormat::IsValid() const {
  return (Channels == 1 || Channels == 2) &&
         (BitsPerSample == 8 || BitsPerSample == 16 || BitsPerSample == 24 || BitsPerSample == 32) &&
         SampleRate >= 1 && SampleRate <= 384000;
}

// The format is checked before the file is opened, because opening it empties a file already
// there. When the header cannot be written, the writer going out of scope closes the file, which
// stays on the disk.
std::unique_ptr<TRiffWaveWriter> TRiffWaveWriter::Create(const std::string& path, const TWaveFormat& format) {
  if (!format.IsValid()) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return nullptr;
  std::unique_ptr<TRiffWaveWriter> writer(new TRiffWaveWriter(file, path, format));
  if (!writer->WriteHeader(0)) return nullptr;
  return writer;
}

TRiffWaveWriter::TRiffWaveWriter(std::FILE* file, std::string path, const TWaveFormat& format)
    : fFile(file), fPath(std::move(path)), fFormat(format) {}

bool TRiffWaveWriter::WriteHeader(std::uint32_t dataBytes) {
  const std::uint32_t bytesPerSample = static_cast<std::uint32_t>(fFormat.BitsPerSample) / 8;
  const std::uint32_t blockAlign = bytesPerSample * static_cast<std::uint32_t>(fFormat.Channels);
  // The pad byte counts in the RIFF size but not in the data size: 3 data bytes give 36 + 3 + 1 =
  // 40 and 3.
  const std::uint32_t pad = dataBytes & 1;
  std::vector<std::uint8_t> header;
  PutTag(header, "RIFF");
  PutLittle(header, kHeaderBytes - 8 + dataBytes + pad, 4);
  PutTag(header, "WAVE");
  PutTag(header, "fmt ");
  PutLittle(header, 16, 4);
  PutLittle(header, 1, 2);  // integer PCM
  PutLittle(header, static_cast<std::uint32_t>(fFormat.Channels), 2);
  PutLittle(header, static_cast<std::uint32_t>(fFormat.SampleRate), 4);
  // Bytes per second, then bytes per frame: 44100 Hz, stereo, 16 bits give 176400 and 4.
  PutLittle(header, static_cast<std::uint32_t>(fFormat.SampleRate) * blockAlign, 4);
  PutLittle(header, blockAlign, 2);
  PutLittle(header, static_cast<std::uint32_t>(fFormat.BitsPerSample), 2);
  PutTag(header, "data");
  PutLittle(header, dataBytes, 4);
  // Leaves the position just behind the header, so whoever appends afterwards must seek to the end
  // first.
  return std::fseek(fFile.get(), 0, SEEK_SET) == 0 &&
         std::fwrite(header.data(), 1, header.size(), fFile.get()) == header.size();
}

bool TRiffWaveWriter::Write(std::span<const std::int16_t> samples) {
  // A failure is final: the file may end in a partial block, and more data behind it would be out
  // of place.
  if (fFailed) return false;
  if (samples.empty()) return true;
  const int bytesPerSample = fFormat.BitsPerSample / 8;
  std::vector<std::uint8_t> data;
  data.reserve(samples.size() * static_cast<std::size_t>(bytesPerSample));
  for (std::int16_t s : samples) {
    switch (fFormat.BitsPerSample) {
      // Keeps the high byte and moves zero to the middle: -32768 becomes 0, 0 becomes 128 and
      // 32767 becomes 255.
      case 8: data.push_back(static_cast<std::uint8_t>((s >> 8) + 128)); break;  // 8-bit WAV is unsigned
      case 16: PutLittle(data, static_cast<std::uint16_t>(s), 2); break;
      // The wider formats hold the sample in their top 16 bits with zeros below, so the loudness
      // stays the same: -1 becomes the bytes 00 FF FF.
      case 24: PutLittle(data, static_cast<std::uint32_t>(static_cast<std::int32_t>(s) * 256), 3); break;
      default: PutLittle(data, static_cast<std::uint32_t>(static_cast<std::int32_t>(s) * 65536), 4); break;
    }
  }
  // The header always tells the sound written so far, so the file plays whole wherever writing stops.
  if (fDataBytes + data.size() > kMaxDataBytes ||
      std::fwrite(data.data(), 1, data.size(), fFile.get()) != data.size() ||
      !WriteHeader(static_cast<std::uint32_t>(fDataBytes + data.size())) ||
      std::fseek(fFile.get(), 0, SEEK_END) != 0 || std::fflush(fFile.get()) != 0) {
    fFailed = true;
    return false;
  }
  fDataBytes += data.size();
  return true;
}

std::int64_t TRiffWaveWriter::Repair(const std::string& path) {
  std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(path.c_str(), "r+b"));
  if (!file) return -1;
  std::array<std::uint8_t, kHeaderBytes> header{};
  if (std::fread(header.data(), 1, header.size(), file.get()) != header.size() ||
      std::memcmp(header.data(), "RIFF", 4) != 0 || std::memcmp(header.data() + 8, "WAVEfmt ", 8) != 0 ||
      std::memcmp(header.data() + 36, "data", 4) != 0 || std::fseek(file.get(), 0, SEEK_END) != 0)
    return -1;
  const long size = std::ftell(file.get());
  const std::uint32_t blockAlign = header[32] | (header[33] << 8);
  if (size < static_cast<long>(kHeaderBytes) || blockAlign == 0) return -1;
  std::uint64_t data = std::min<std::uint64_t>(static_cast<std::uint64_t>(size) - kHeaderBytes, kMaxDataBytes);
  // A frame cut off at the end is not counted: 1001 bytes with 4 per frame give 1000. The file
  // itself keeps its length.
  data -= data % blockAlign;
  std::vector<std::uint8_t> sizes;
  PutLittle(sizes, static_cast<std::uint32_t>(kHeaderBytes - 8 + data + (data & 1)), 4);
  PutLittle(sizes, static_cast<std::uint32_t>(data), 4);
  // Only the two size fields, at offsets 4 and 40, are overwritten; the format fields stay as they
  // were read.
  const bool ok = std::fseek(file.get(), 4, SEEK_SET) == 0 && std::fwrite(sizes.data(), 1, 4, file.get()) == 4 &&
                  std::fseek(file.get(), 40, SEEK_SET) == 0 && std::fwrite(sizes.data() + 4, 1, 4, file.get()) == 4 &&
                  std::fflush(file.get()) == 0;
  return ok ? static_cast<std::int64_t>(data) : -1;
}

bool TRiffWaveWriter::Finish() {
  if (!fFile) return false;
  if (fFailed) {
    // What the failed call left behind goes; the header is set to the sound before it.
    std::fclose(fFile.release());
    // The stream is closed before the cut, so bytes still in its buffer cannot land behind it.
    // Repair must then find exactly the counted bytes.
    return truncate(fPath.c_str(), static_cast<off_t>(kHeaderBytes + fDataBytes)) == 0 &&
           Repair(fPath) == static_cast<std::int64_t>(fDataBytes);
  }
  bool ok = true;
  // RIFF chunks start on even offsets, so odd data gets a pad byte that the data size leaves out.
  if (ok && (fDataBytes & 1)) ok = std::fputc(0, fFile.get()) != EOF;
  ok = ok && WriteHeader(static_cast<std::uint32_t>(fDataBytes));
  // The call stands before "&& ok" here and below, so the file is flushed and closed even after an
  // earlier step failed. Releasing the pointer keeps its deleter from closing the file a second
  // time.
  ok = std::fflush(fFile.get()) == 0 && ok;
  ok = std::fclose(fFile.release()) == 0 && ok;
  return ok;
}

}  // namespace pvx
