// Shrinking raw image samples by picking every so many rows and pixels, or by averaging the blocks of them
// that each new pixel stands for: a mask far larger than its image, or an image far larger than it is drawn,
// is kept no larger than it can show before its samples become a bitmap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pvx {

// Thins rows of width x height pixels of bitsPerPixel bits each (rows padded to whole bytes), handed over in
// pieces of any length as a decoder makes them, to newWidth x newHeight by taking the nearest pixel, or the
// average of the block of pixels each new one stands for. Only the picked rows (or the sums of one row of
// blocks) are kept, so a huge image never has to be held whole; rows the data does not reach read as zeros.
class TSampleThinner {
public:
  // Averaging works on samples of 8 bits whose values mean levels (not palette indices), and on single bits,
  // whose averages come out as a byte each (0 none set, 255 all); it shrinks only: it needs newWidth <= width
  // and newHeight <= height, else the nearest pixel is taken.
  enum class TMode { Nearest, Average };
  TSampleThinner(std::int64_t width, std::int64_t height, std::int32_t bitsPerPixel, std::int64_t newWidth,
                 std::int64_t newHeight, TMode mode = TMode::Nearest);

  // The next bytes of the rows; bytes past the last row are ignored.
  void Add(std::string_view bytes);
  std::int64_t NewWidth() const { return fNewWidth; }
  std::int64_t NewHeight() const { return fNewHeight; }
  // Whether the samples are averaged (single bits then come out as a byte each).
  bool Averages() const { return fAverage; }
  // False once every picked row has arrived: whatever follows is not needed.
  bool Wanting() const { return fNextRow < fNewHeight; }
  // The thinned rows (empty for an empty size); nothing may be added after it.
  std::string Finish();

private:
  void PickFrom(const char* row, std::int64_t available);
  // Adds a whole source row to the sums of its row of blocks, and writes that row of blocks out once its last
  // source row has come.
  void AverageFrom(const char* row);
  void WriteAverages();
  // The first source pixel of new pixel i of count along a side of length pixels.
  static std::int64_t BlockStart(std::int64_t i, std::int64_t length, std::int64_t count) { return i * length / count; }

  std::int64_t fWidth, fHeight, fNewWidth, fNewHeight;
  std::int32_t fBitsPerPixel;
  std::int64_t fRowBytes = 0, fNewRowBytes = 0;
  std::int64_t fSourceRow = 0;  // the row the next byte belongs to
  std::int64_t fNextRow = 0;    // the next output row to fill
  std::int64_t fFilled = 0;     // bytes of the source row that have arrived
  std::string fPartial;         // those bytes, for a picked row split between pieces
  std::string fOut;
  // Averaging: the sums of the samples of each block of the row of blocks being gathered, the source rows
  // added to it, and the source pixel each block of a row ends before.
  bool fAverage = false;
  std::vector<std::uint32_t> fSums;
  std::int64_t fRowsSummed = 0;
  std::vector<std::int64_t> fBlockEnds;
};

// The same on samples held whole.
std::string DecimateSamples(std::string_view data, std::int64_t width, std::int64_t height, std::int32_t bitsPerPixel,
                            std::int64_t newWidth, std::int64_t newHeight,
                            TSampleThinner::TMode mode = TSampleThinner::TMode::Nearest);

}  // namespace pvx
