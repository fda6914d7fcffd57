#include "engine/images/ccitt_decoder.h"

#include <algorithm>
#include <bit>

#include "engine/images/ccitt_code_lookup.h"
#include "engine/images/image_limits.h"

namespace pvx {

namespace {

constexpr const char* kInvalidCode = "Invalid code encountered.";
constexpr const char* kInvalidGroup3Code = "Invalid code encountered while decoding 2D group 3 compressed data.";
constexpr const char* kInvalidGroup4Code = "Invalid code encountered while decoding 2D group 4 compressed data.";
// An end-of-line code is eleven 0-bits and a 1-bit; no row's first code starts with as many 0-bits, so a
// longer run of them before a 1-bit is fill followed by an end-of-line code.
constexpr std::int64_t kEndOfLineZeros = 11;
// Sums of make-up codes stop growing here, far beyond any row, so that they cannot overflow.
constexpr std::int32_t kLongestRun = std::int32_t{1} << 30;

}  // namespace

// Reads bits most significant first; bits beyond the data read as 0.
class TPVXCCITTDecoder::TBitReader {
public:
  explicit TBitReader(std::string_view data) : fData(data), fBitCount(static_cast<std::int64_t>(data.size()) * 8) {}

  // The next count bits (at most 24) without moving on.
  std::uint32_t Peek(int count) const {
    std::uint32_t window = 0;
    for (std::int64_t i = 0; i < 4; ++i) window = (window << 8) | ByteAt((fBit >> 3) + i);
    return (window << (fBit & 7)) >> (32 - count);
  }
  void Consume(std::int64_t count) { fBit += count; }
  void AlignToByte() { fBit = (fBit + 7) & ~std::int64_t{7}; }
  std::int64_t Position() const { return fBit; }

  // The 0-bits from the position up to the next 1-bit; -1 when only 0-bits remain.
  std::int64_t ZerosBeforeOne() const {
    for (std::int64_t bit = fBit; bit < fBitCount; bit = (bit | 7) + 1) {
      const auto rest = static_cast<std::uint8_t>(ByteAt(bit >> 3) << (bit & 7));
      if (rest != 0) return bit - fBit + std::countl_zero(rest);
    }
    return -1;
  }

private:
  std::uint32_t ByteAt(std::int64_t index) const {
    return index < static_cast<std::int64_t>(fData.size()) ? static_cast<std::uint8_t>(fData[index]) : 0;
  }

  std::string_view fData;
  std::int64_t fBitCount;
  std::int64_t fBit = 0;
};

TPVXCCITTDecoder::TPVXCCITTDecoder(std::int32_t width, std::int32_t height, bool byteAlign)
    : fWidth(width), fHeight(height), fKeptRows(height), fByteAlign(byteAlign) {}

std::int32_t TPVXCCITTDecoder::Stride() const {
  return fWidth < 1 ? 0 : static_cast<std::int32_t>((std::int64_t{fWidth} + 7) / 8);
}

bool TPVXCCITTDecoder::PrepareOutput(TCCITTByteArray& output) {
  fReferenceElements.clear();
  fCurrentElements.clear();
  if (fWidth < 1 || fHeight < 0 || std::int64_t{fWidth} * fHeight > kMaxImagePixels) {
    output.clear();
    return false;
  }
  fKeptRows = std::clamp(fKeptRows, std::min(fHeight, 1), fHeight);
  output.assign(static_cast<std::size_t>(fKeptRows) * static_cast<std::size_t>(Stride()), 0);
  fOutput = &output;
  return true;
}

void TPVXCCITTDecoder::StartRow() {
  std::swap(fReferenceElements, fCurrentElements);
  fCurrentElements.clear();
  fReferenceIndex = 0;
}

// A row can change colour at most at every pixel; more elements only come from damaged data.
bool TPVXCCITTDecoder::Record(std::int32_t position) {
  if (fCurrentElements.size() > static_cast<std::size_t>(fWidth)) return false;
  fCurrentElements.push_back(position);
  return true;
}

std::int32_t TPVXCCITTDecoder::ReferenceElement(std::size_t index) const {
  return index < fReferenceElements.size() ? fReferenceElements[index] : fWidth;
}

// Even elements start black runs. Elements never decrease, so the search resumes two elements before
// where the last one stopped: a vertical mode to the left can make the element before b1 the next b1.
void TPVXCCITTDecoder::FindB1(std::int32_t a0, bool black, std::int32_t& b1, std::int32_t& b2) {
  std::size_t i = fReferenceIndex >= 2 ? fReferenceIndex - 2 : 0;
  if ((i & 1) != (black ? 1u : 0u)) ++i;
  while (i < fReferenceElements.size() && fReferenceElements[i] <= a0) i += 2;
  fReferenceIndex = i;
  b1 = ReferenceElement(i);
  b2 = ReferenceElement(i + 1);
}

std::int32_t TPVXCCITTDecoder::RowsNeeded() const {
  const std::int32_t upToLastKept =
      fKeptRows == fHeight ? fHeight : static_cast<std::int32_t>(std::int64_t{fKeptRows - 1} * fHeight / fKeptRows + 1);
  return std::clamp(fRowsShown, 0, upToLastKept);
}

std::uint8_t* TPVXCCITTDecoder::KeptRow(std::int32_t row) const {
  std::int64_t slot = row;
  if (fKeptRows != fHeight) {
    // The first output row that picks this row or one below it; the row is kept when it picks this one.
    slot = (std::int64_t{row} * fKeptRows + fHeight - 1) / fHeight;
    if (slot >= fKeptRows || slot * fHeight / fKeptRows != row) return nullptr;
  }
  return fOutput->data() + static_cast<std::size_t>(slot) * static_cast<std::size_t>(Stride());
}

void TPVXCCITTDecoder::SetBlack(std::int32_t row, std::int32_t from, std::int32_t to) {
  from = std::max(from, 0);
  to = std::min(to, fWidth);
  std::uint8_t* line = KeptRow(row);
  if (line == nullptr) return;
  std::int32_t x = from;
  for (; x < to && (x & 7) != 0; ++x) line[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  for (; to - x >= 8; x += 8) line[x >> 3] = 0xFF;
  for (; x < to; ++x) line[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
}

// A run of make-up codes and one terminating code; kCCITTEndOfLineCode, unread, when an end-of-line code
// comes instead.
std::int32_t TPVXCCITTDecoder::ReadRun(TBitReader& reader, bool black) {
  std::int32_t total = 0;
  for (;;) {
    const TCCITTMatch match = MatchCCITTRunCode(black, reader.Peek(kCCITTLongestCode));
    if (match.Value == kCCITTEndOfLineCode) return kCCITTEndOfLineCode;
    if (match.Value == kCCITTNoCode) throw ECCITTError(kInvalidCode);
    reader.Consume(match.Length);
    total = std::min(total + match.Value, kLongestRun);
    if (match.Value < 64) return total;
  }
}

// Passes over the fill and end-of-line codes before a row: each row may begin with one, and two in a row
// end the data (the end-of-block of Group 4, the return-to-control of Group 3). alignFirst skips the rest of
// an unfinished byte first. False when the data has ended.
bool TPVXCCITTDecoder::SkipLineStart(TBitReader& reader, bool endOfLineMode, bool alignFirst) {
  if (alignFirst && !endOfLineMode) reader.AlignToByte();
  for (int endOfLines = 0;;) {
    const std::int64_t zeros = reader.ZerosBeforeOne();
    if (zeros < 0) return false;
    if (zeros < kEndOfLineZeros) return true;
    reader.Consume(zeros + 1);
    if (++endOfLines == 2) return false;
  }
}

TPVXCCITTDecoder::TRowEnd TPVXCCITTDecoder::DecodeOneDRow(TBitReader& reader, std::int32_t row) {
  std::int32_t a0 = 0;
  bool black = false;
  while (a0 < fWidth) {
    const std::int32_t run = ReadRun(reader, black);
    if (run == kCCITTEndOfLineCode) return TRowEnd::CodeLeftUnread;
    const std::int32_t a1 = run >= fWidth - a0 ? fWidth : a0 + run;
    if (black) SetBlack(row, a0, a1);
    a0 = a1;
    if (!Record(a0)) return TRowEnd::ElementsFull;
    black = !black;
  }
  return TRowEnd::Complete;
}

TPVXCCITTDecoder::TRowEnd TPVXCCITTDecoder::DecodeTwoDRow(TBitReader& reader, std::int32_t row, bool group4) {
  std::int32_t a0 = -1;  // before the first pixel, so that an element at 0 can be b1
  bool black = false;
  while (a0 < fWidth) {
    std::int32_t b1 = 0;
    std::int32_t b2 = 0;
    FindB1(a0, black, b1, b2);
    const TCCITTModeCode* mode = MatchCCITTModeCode(reader.Peek(7));
    if (mode == nullptr) {
      // An end-of-line or end-of-block code: the rest of the row stays white.
      if (group4) return TRowEnd::CodeLeftUnread;
      throw ECCITTError(kInvalidGroup3Code);
    }
    const std::int32_t start = std::max(a0, 0);
    switch (mode->Mode) {
      case TCCITTMode::Pass:
        reader.Consume(mode->Length);
        if (black) SetBlack(row, start, b2);
        a0 = b2;
        break;
      case TCCITTMode::Horizontal: {
        reader.Consume(mode->Length);
        const std::int32_t first = ReadRun(reader, black);
        if (first == kCCITTEndOfLineCode) {
          throw ECCITTError(black ? "EOL code word encountered in Black run."
                                  : "EOL code word encountered in White run.");
        }
        const std::int32_t second = ReadRun(reader, !black);
        if (second == kCCITTEndOfLineCode) {
          throw ECCITTError(black ? "EOL code word encountered in White run."
                                  : "EOL code word encountered in Black run.");
        }
        const std::int32_t a1 = first >= fWidth - start ? fWidth : start + first;
        const std::int32_t a2 = second >= fWidth - a1 ? fWidth : a1 + second;
        SetBlack(row, black ? start : a1, black ? a1 : a2);
        if (!Record(a1) || !Record(a2)) return TRowEnd::ElementsFull;
        a0 = a2;
        break;
      }
      case TCCITTMode::Vertical: {
        reader.Consume(mode->Length);
        const std::int32_t a1 = std::clamp(b1 + mode->Offset, start, fWidth);
        if (black) SetBlack(row, start, a1);
        if (!Record(a1)) return TRowEnd::ElementsFull;
        a0 = a1;
        black = !black;
        break;
      }
      case TCCITTMode::Extension:
        if (!group4) throw ECCITTError(kInvalidGroup3Code);
        reader.Consume(mode->Length);
        if (reader.Peek(3) != 0b111) throw ECCITTError(kInvalidGroup4Code);
        reader.Consume(3);
        a0 = DecodeUncompressed(reader, row, start, black);
        if (a0 < 0) return TRowEnd::ElementsFull;
        break;
    }
  }
  return TRowEnd::Complete;
}

// Uncompressed mode (T.4 4.4): each code word is n 0-bits and a 1-bit. n of 0 to 4 gives n white pixels and
// a black one, 5 gives five white pixels, 6 to 10 gives n - 6 white pixels and leaves the mode, the next bit
// giving the colour that follows. Returns the position after the pixels, -1 when the row has too many
// changing elements.
std::int32_t TPVXCCITTDecoder::DecodeUncompressed(TBitReader& reader, std::int32_t row, std::int32_t position,
                                                  bool& black) {
  bool pixelBlack = black;
  const auto put = [&](std::int32_t count, bool colour) {
    if (count <= 0 || position >= fWidth) return true;
    if (colour != pixelBlack && !Record(position)) return false;
    pixelBlack = colour;
    const std::int32_t end = std::min(position + count, fWidth);
    if (colour) SetBlack(row, position, end);
    position = end;
    return true;
  };
  for (;;) {
    const std::uint32_t bits = reader.Peek(11);
    const int zeros = bits == 0 ? 11 : std::countl_zero(bits) - 21;
    if (zeros > 10) throw ECCITTError(kInvalidGroup4Code);
    reader.Consume(zeros + 1);
    if (zeros <= 4) {
      if (!put(zeros, false) || !put(1, true)) return -1;
    } else if (zeros == 5) {
      if (!put(5, false)) return -1;
    } else {
      if (!put(zeros - 6, false)) return -1;
      black = reader.Peek(1) != 0;
      reader.Consume(1);
      if (black != pixelBlack && position < fWidth && !Record(position)) return -1;
      return position;
    }
  }
}

// Modified Huffman and Group 4 rows: each may begin with fill and an end-of-line code. Data that begins with
// one has them before every row, with its fill in front of them instead of after the rows.
void TPVXCCITTDecoder::DecodeRows(TBitReader& reader, bool group4) {
  const bool endOfLineMode = reader.ZerosBeforeOne() >= kEndOfLineZeros;
  bool previousComplete = false;
  for (std::int32_t row = 0; row < RowsNeeded(); ++row) {
    StartRow();
    if (!SkipLineStart(reader, endOfLineMode, fByteAlign && previousComplete)) return;
    const TRowEnd end = group4 ? DecodeTwoDRow(reader, row, true) : DecodeOneDRow(reader, row);
    if (end == TRowEnd::ElementsFull) return;
    previousComplete = end == TRowEnd::Complete;
  }
}

void TPVXCCITTDecoder::DecodeModifiedHuffman(TCCITTByteArray& output, std::string_view data) {
  if (!PrepareOutput(output)) return;
  TBitReader reader(data);
  try {
    DecodeRows(reader, false);
  } catch (const ECCITTError&) {
    // Modified Huffman data keeps what decoded before the damage.
  }
}

void TPVXCCITTDecoder::DecodeGroup3TwoD(TCCITTByteArray& output, std::string_view data) {
  if (!PrepareOutput(output)) throw ECCITTError("Invalid image size.");
  TBitReader reader(data);
  for (std::int32_t row = 0; row < RowsNeeded(); ++row) {
    StartRow();
    // Every row follows an end-of-line code, fill bits before it allowed; the bit after it tells whether
    // the row is coded in one dimension.
    std::int64_t zeros = 0;
    do {
      zeros = reader.ZerosBeforeOne();
      if (zeros < 0) throw ECCITTError("EOL not found");
      reader.Consume(zeros + 1);
    } while (zeros < kEndOfLineZeros);
    const bool oneD = reader.Peek(1) != 0;
    reader.Consume(1);
    if (row == 0 && !oneD) throw ECCITTError("First scanline must be 1D encoded.");
    const TRowEnd end = oneD ? DecodeOneDRow(reader, row) : DecodeTwoDRow(reader, row, false);
    if (end == TRowEnd::ElementsFull) return;
  }
}

bool TPVXCCITTDecoder::DecodeGroup4(TCCITTByteArray& output, std::string_view data) {
  if (!PrepareOutput(output)) return false;
  TBitReader reader(data);
  try {
    DecodeRows(reader, true);
  } catch (const ECCITTError&) {
    std::fill(output.begin(), output.end(), std::uint8_t{0});
    return false;
  }
  fBitsRead = reader.Position();
  return true;
}

}  // namespace pvx
