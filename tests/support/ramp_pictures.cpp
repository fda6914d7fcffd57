/*
 * Builds a PDF in memory with a page, a content stream and a grey image for each picture asked
 * for. A picture has just two kinds of row, ramp and bar, so RampData keeps one of each and either
 * feeds them to the deflater row by row or repeats their run-length codes. The coded data then
 * goes into the image object, whose place in the list of bodies must fit the object numbers the
 * pages refer to.
 */
#include "tests/support/ramp_pictures.h"

#include <zlib.h>

#include <algorithm>

#include "tests/support/pdf_builder.h"

namespace pvx::test {

namespace {

// Deflates the rows handed over one by one, never holding them all.
class TRowDeflater {
public:
  TRowDeflater() { deflateInit(&fStream, 1); }
  ~TRowDeflater() { deflateEnd(&fStream); }
  TRowDeflater(const TRowDeflater&) = delete;
  TRowDeflater& operator=(const TRowDeflater&) = delete;

  // The final row must come with last set, or the deflate stream is left without its end and Data
  // is incomplete.
  void Add(const std::string& row, bool last) {
    fStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
    fStream.avail_in = static_cast<uInt>(row.size());
    char out[1 << 16];
    do {
      fStream.next_out = reinterpret_cast<Bytef*>(out);
      fStream.avail_out = sizeof out;
      deflate(&fStream, last ? Z_FINISH : Z_NO_FLUSH);
      fData.append(out, sizeof out - fStream.avail_out);
    } while (fStream.avail_out == 0);
  }
  const std::string& Data() const { return fData; }

private:
  z_stream fStream{};
  std::string fData;
};

// The picture's coded samples.
std::string RampData(const TRampPicture& picture) {
  const std::int32_t width = picture.Width, height = picture.Height;
  std::string ramp(static_cast<std::size_t>(width), '\0');
  // The 64-bit product cannot overflow for wide pictures; at width 16,400 the last sample is 16399
  // * 256 / 16400 = 255.
  for (std::int32_t x = 0; x < width; ++x)
    ramp[static_cast<std::size_t>(x)] = static_cast<char>(x * std::int64_t{256} / width);
  const std::string bar(static_cast<std::size_t>(width), '\0');
  // For height 16,400 the bar covers rows 7175 to 9224. The row is returned by reference because
  // the run-length loop tells the two kinds apart by address.
  const auto rowAt = [&](std::int32_t y) -> const std::string& {
    return y >= 7 * std::int64_t{height} / 16 && y < 9 * std::int64_t{height} / 16 ? bar : ramp;
  };
  // Shortens the data alone: the bar's place and the /Height written still follow the full height.
  const std::int32_t rows = picture.Rows > 0 ? std::min(picture.Rows, height) : height;
  if (picture.Coding == TRampCoding::Flate) {
    TRowDeflater deflater;
    for (std::int32_t y = 0; y < rows; ++y) deflater.Add(rowAt(y), y + 1 == rows);
    return deflater.Data();
  }
  // Runs of 128 equal bytes and a shorter last one, each kind of row coded once.
  const auto code = [width](const std::string& row) {
    std::string coded;
    for (std::int32_t x = 0; x < width; x += 128) {
      // A length byte of 257 - n repeats the next byte n times: width 300 gives 129, 129 and 213
      // for runs of 128, 128 and 44. A run takes its first sample's level, so the ramp rises in
      // steps. A single leftover sample gives 0, a literal of one byte.
      coded += static_cast<char>(257 - std::min(128, width - x));
      coded += row[static_cast<std::size_t>(x)];
    }
    return coded;
  };
  const std::string codedRamp = code(ramp), codedBar = code(bar);
  std::string coded;
  for (std::int32_t y = 0; y < rows; ++y) coded += &rowAt(y) == &bar ? codedBar : codedRamp;
  // Byte 128 marks the end of run-length data.
  return coded + '\x80';
}

}  // namespace

std::string RampPicturesPdf(const std::vector<TRampPicture>& pictures) {
  std::string kids;
  for (std::size_t n = 1; n <= pictures.size(); ++n) kids += std::to_string(3 * n) + " 0 R ";
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pictures.size()) +
                                         " >>"};
  // Bodies are numbered from 1 in list order, so page, contents and image must be added in this
  // order to become 3n, 3n + 1 and 3n + 2: 3, 4, 5 for the first picture.
  for (std::size_t n = 1; n <= pictures.size(); ++n) {
    const TRampPicture& picture = pictures[n - 1];
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /Im " +
                     std::to_string(3 * n + 2) + " 0 R >> >> /Contents " + std::to_string(3 * n + 1) + " 0 R >>");
    bodies.push_back(StreamBody("", "q 100 0 0 100 0 0 cm /Im Do Q 1 0 0 rg 0 0 10 10 re f"));
    bodies.push_back(StreamBody("/Type /XObject /Subtype /Image /Width " + std::to_string(picture.Width) +
                                    " /Height " + std::to_string(picture.Height) +
                                    " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter " +
                                    (picture.Coding == TRampCoding::Flate ? "/FlateDecode" : "/RunLengthDecode"),
                                RampData(picture)));
  }
  return BuildPdf(bodies);
}

}  // namespace pvx::test
