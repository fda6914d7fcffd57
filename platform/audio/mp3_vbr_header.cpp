/*
 * Rebuilds the seek header of an MP3 file in place. WriteXingHeader parses the first frame, checks
 * that its space for the tag is blank or already holds one, then hops from frame header to frame
 * header to collect offsets without decoding audio. It builds the tag in a memory copy of the
 * first frame and changes the file only in its last statement, so each earlier failure leaves the
 * file as it was.
 */
#include "platform/audio/mp3_vbr_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace pvx {

namespace {

struct TFrameHeader {
  std::uint32_t Bytes = 0;     // the whole frame
  int BitRateIndex = 0;
  std::uint32_t TagOffset = 0;  // where the side information ends, after the header and its checksum
};

// A layer III frame header; nothing for anything else (a free-format frame among them).
std::optional<TFrameHeader> ParseHeader(const std::uint8_t* h) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || ((h[1] >> 1) & 3) != 1) return std::nullopt;
  const int version = (h[1] >> 3) & 3;  // 3 MPEG 1, 2 MPEG 2, 0 MPEG 2.5
  const int bitRateIndex = h[2] >> 4;
  const int rateIndex = (h[2] >> 2) & 3;
  if (version == 1 || bitRateIndex == 0 || bitRateIndex == 15 || rateIndex == 3) return std::nullopt;
  static constexpr std::array<int, 15> kMpeg1Kbps{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static constexpr std::array<int, 15> kMpeg2Kbps{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static constexpr std::array<int, 3> kMpeg1Rates{44100, 48000, 32000};
  const bool mpeg1 = version == 3;
  const int rate = kMpeg1Rates[static_cast<std::size_t>(rateIndex)] / (mpeg1 ? 1 : version == 2 ? 2 : 4);
  const int kbps = (mpeg1 ? kMpeg1Kbps : kMpeg2Kbps)[static_cast<std::size_t>(bitRateIndex)];
  const bool mono = (h[3] >> 6) == 3;
  TFrameHeader frame;
  // Integer division drops the fraction and the padding bit adds one byte: 128 kbps at 44100 Hz in
  // MPEG 1 gives 144 * 128000 / 44100 = 417, or 418 when padded.
  frame.Bytes = static_cast<std::uint32_t>((mpeg1 ? 144 : 72) * kbps * 1000 / rate + ((h[2] >> 1) & 1));
  frame.BitRateIndex = bitRateIndex;
  const std::uint32_t checksum = (h[1] & 1) ? 0 : 2;
  frame.TagOffset = 4 + checksum + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
  return frame;
}

void PutBigEndian(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Closes the descriptor on each return path; copying is barred because two owners would close it
// twice.
class TFileDescriptor {
public:
  explicit TFileDescriptor(int fd) : fFd(fd) {}
  ~TFileDescriptor() {
    if (fFd >= 0) close(fFd);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Get() const { return fFd; }

private:
  int fFd;
};

}  // namespace

bool WriteXingHeader(const std::string& path) {
  const TFileDescriptor file(open(path.c_str(), O_RDWR | O_CLOEXEC));
  struct stat status {};
  if (file.Get() < 0 || fstat(file.Get(), &status) != 0) return false;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  std::array<std::uint8_t, 4> bytes{};
  if (pread(file.Get(), bytes.data(), bytes.size(), 0) != 4) return false;
  const std::optional<TFrameHeader> first = ParseHeader(bytes.data());
  // The header's fields: tag, flags, frames, bytes and the 100 entries of the seek table.
  constexpr std::uint32_t kTagBytes = 4 + 4 + 4 + 4 + 100;
  // An MPEG 1 stereo frame without checksum needs 36 + 116 = 152 bytes, so a 417-byte frame has
  // room and a 104-byte one (32 kbps at 44100 Hz) is turned down.
  if (!first || first->Bytes > size || first->TagOffset + kTagBytes > first->Bytes) return false;
  std::vector<std::uint8_t> frame(first->Bytes);
  if (pread(file.Get(), frame.data(), frame.size(), 0) != static_cast<ssize_t>(frame.size())) return false;
  const auto tag = frame.begin() + first->TagOffset;
  const bool placeholder = std::all_of(tag, frame.end(), [](std::uint8_t b) { return b == 0; }) ||
                           std::equal(tag, tag + 4, "Xing") || std::equal(tag, tag + 4, "Info");
  if (!placeholder) return false;

  // The frames after the first, up to the last whole one.
  std::vector<std::uint64_t> offsets;
  std::uint64_t end = first->Bytes;
  bool sameRate = true;
  int bitRateIndex = 0;
  while (end + 4 <= size) {
    if (pread(file.Get(), bytes.data(), bytes.size(), static_cast<off_t>(end)) != 4) return false;
    const std::optional<TFrameHeader> next = ParseHeader(bytes.data());
    // The walk stops at the first bytes that are no whole frame, and end stays there as the length
    // the file is later cut to.
    if (!next || end + next->Bytes > size) break;
    if (!offsets.empty() && next->BitRateIndex != bitRateIndex) sameRate = false;
    bitRateIndex = next->BitRateIndex;
    offsets.push_back(end);
    end += next->Bytes;
  }
  if (offsets.empty()) return false;

  std::fill(tag, frame.end(), 0);
  std::copy_n(sameRate ? "Info" : "Xing", 4, tag);
  PutBigEndian(&*tag + 4, 0x7);  // frames, bytes and seek table present
  // The count leaves out the header frame, while the byte total below includes it, since end
  // started at that frame's size.
  PutBigEndian(&*tag + 8, static_cast<std::uint32_t>(offsets.size()));
  PutBigEndian(&*tag + 12, static_cast<std::uint32_t>(std::min<std::uint64_t>(end, UINT32_MAX)));
  for (std::size_t i = 0; i < 100; ++i) {
    // Entry i tells where the frame i percent into the stream begins, in 256ths of the length:
    // with 250 frames entry 50 takes offsets[125], and an offset of 50000 in 200000 bytes is
    // stored as 64.
    const std::uint64_t at = offsets[i * offsets.size() / 100];
    tag[static_cast<std::ptrdiff_t>(16 + i)] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, at * 256 / end));
  }
  // Cutting comes first, so when it fails the header is not written.
  return (end == size || ftruncate(file.Get(), static_cast<off_t>(end)) == 0) &&
         pwrite(file.Get(), frame.data(), frame.size(), 0) == static_cast<ssize_t>(frame.size());
}

}  // namespace pvx
