// Shrinking raw image samples by picking every so many rows and pixels: a mask far larger than its image is
// kept no larger than it can show before its samples become a bitmap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pvx {

// Thins rows of width x height pixels of bitsPerPixel bits each (rows padded to whole bytes), handed over in
// pieces of any length as a decoder makes them, to newWidth x newHeight by taking the nearest pixel. Only the
// picked rows are kept, so a huge image never has to be held whole; rows the data does not reach read as
// zeros.
class TSampleThinner {
public:
  TSampleThinner(std::int64_t width, std::int64_t height, std::int32_t bitsPerPixel, std::int64_t newWidth,
                 std::int64_t newHeight);

  // The next bytes of the rows; bytes past the last row are ignored.
  void Add(std::string_view bytes);
  // False once every picked row has arrived: whatever follows is not needed.
  bool Wanting() const { return fNextRow < fNewHeight; }
  // The thinned rows (empty for an empty size); nothing may be added after it.
  std::string Finish();

private:
  void PickFrom(const char* row, std::int64_t available);

  std::int64_t fWidth, fHeight, fNewWidth, fNewHeight;
  std::int32_t fBitsPerPixel;
  std::int64_t fRowBytes = 0, fNewRowBytes = 0;
  std::int64_t fSourceRow = 0;  // the row the next byte belongs to
  std::int64_t fNextRow = 0;    // the next output row to fill
  std::int64_t fFilled = 0;     // bytes of the source row that have arrived
  std::string fPartial;         // those bytes, for a picked row split between pieces
  std::string fOut;
};

// The same on samples held whole.
std::string DecimateSamples(std::string_view data, std::int64_t width, std::int64_t height, std::int32_t bitsPerPixel,
                            std::int64_t newWidth, std::int64_t newHeight);

}  // namespace pvx
