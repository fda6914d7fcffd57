#include "engine/images/png_writer.h"

#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <future>

#include "engine/core/flate.h"
#include "platform/os/vector_clones.h"

namespace pvx {

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1A\n";
constexpr std::size_t kSignatureLength = 8;

void AppendBE(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::uint32_t GetBE(const std::string& in, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(in[at + i]);
  return value;
}

std::uint32_t ChunkCRC(const char* type, std::string_view data) {
  uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(type), 4);
  // (No data is no call: zlib takes a null buffer as a request for the initial value.)
  if (!data.empty()) crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size());
  return static_cast<std::uint32_t>(crc);
}

// A chunk is written as its head, its data where it lies and its check value: image data, the bulk of a file,
// is not copied into a chunk of its own.
void WriteChunk(TStream& stream, const char* type, std::string_view data) {
  std::string head;
  AppendBE(head, static_cast<std::uint32_t>(data.size()));
  head.append(type, 4);
  stream.WriteString(head);
  if (!data.empty()) stream.WriteString(data);
  std::string check;
  AppendBE(check, ChunkCRC(type, data));
  stream.WriteString(check);
}

// Blue, green, red pixels of kStep bytes each into the red, green, blue order of a PNG row.
template <std::size_t kStep>
PVX_VECTOR_CLONES void ReverseToRGB(const std::uint8_t* __restrict pixel, std::uint8_t* __restrict out, std::int32_t width) {
  for (std::int32_t x = 0; x < width; ++x, pixel += kStep, out += 3) {
    out[0] = pixel[2];
    out[1] = pixel[1];
    out[2] = pixel[0];
  }
}

// The position along one axis of the mask pixel that image position i of n takes its alpha from.
std::size_t MaskIndex(std::int32_t i, std::int32_t imageSize, std::size_t maskSize) {
  if (imageSize <= 1) return 0;
  return static_cast<std::size_t>(std::int64_t{i} * static_cast<std::int64_t>(maskSize - 1) / (imageSize - 1));
}

// The compression level of image data. Deflate is most of the cost of writing a rendered page; level 3, the
// last that matches without lazy evaluation, compresses a page of text in about half the time of the default
// level into a file some 3 to 10 percent larger.
constexpr int kLevel = 3;

// Image data from this many raw bytes on is compressed in strips on several threads: a page at 150 DPI is
// 6 MiB, and deflating it takes longer than drawing it.
constexpr std::size_t kStripsFrom = std::size_t{1} << 20;
// Rows a strip: enough that a strip's start without the history of the rows before it costs next to
// nothing, few enough that the threads share the work of a page whose rows compress unevenly.
constexpr std::int32_t kStripRows = 128;
constexpr std::size_t kMaxThreads = 8;

// The threads to compress raw data of that size with: one per processor this process may run on, at most
// kMaxThreads, and one for small pictures.
std::size_t CompressingThreads(std::size_t rawBytes) {
  if (rawBytes < kStripsFrom) return 1;
  cpu_set_t processors;
  CPU_ZERO(&processors);
  const int usable = sched_getaffinity(0, sizeof processors, &processors) == 0 ? CPU_COUNT(&processors) : 1;
  return std::clamp<std::size_t>(static_cast<std::size_t>(usable), 1, kMaxThreads);
}

// Rows first..last - 1, each made by makeRow into a buffer of rowBytes, added to compressor one at a time,
// so that the raw picture is never held whole; their check value is added to *check.
template <typename TMakeRow>
void AddRows(TFlateCompressor& compressor, const TMakeRow& makeRow, std::int32_t first, std::int32_t last,
             std::size_t rowBytes, uLong* check = nullptr) {
  std::string row(rowBytes, '\0');
  for (std::int32_t y = first; y < last; ++y) {
    makeRow(y, row);
    compressor.Add(row);
    if (check) *check = adler32_z(*check, reinterpret_cast<const Bytef*>(row.data()), row.size());
  }
}

// The image data as one zlib stream, written a chunk at a time as it is compressed, so that the compressed
// data is never held whole either.
template <typename TMakeRow>
void WriteRows(TStream& stream, const TMakeRow& makeRow, std::int32_t height, std::size_t rowBytes, int level) {
  TFlateCompressor compressor(level, false, [&stream](std::string_view piece) { WriteChunk(stream, "IDAT", piece); });
  AddRows(compressor, makeRow, 0, height, rowBytes);
  compressor.Finish();
}

// The same zlib stream made of strips of rows that threads take in turn and compress apart, then written in
// order, a chunk a strip: each strip but the last ends on a byte boundary, and the check value of the whole is
// combined from theirs. The picture is read where it lies, so no copy of it is made for the threads.
template <typename TMakeRow>
void WriteRowsInStrips(TStream& stream, const TMakeRow& makeRow, std::int32_t height, std::size_t rowBytes,
                       std::size_t threads) {
  const auto strips = static_cast<std::size_t>((height + kStripRows - 1) / kStripRows);
  std::vector<std::string> pieces(strips);
  std::vector<uLong> checks(strips, adler32(0, nullptr, 0));
  std::atomic<std::size_t> next{0};
  const auto compressStrips = [&] {
    for (std::size_t i = next++; i < strips; i = next++) {
      const auto first = static_cast<std::int32_t>(i) * kStripRows;
      TFlateCompressor compressor(kLevel, true);
      AddRows(compressor, makeRow, first, std::min(first + kStripRows, height), rowBytes, &checks[i]);
      pieces[i] = i + 1 == strips ? compressor.Finish() : compressor.FinishPiece();
    }
  };
  {
    std::vector<std::future<void>> others;
    for (std::size_t i = 1; i < std::min(threads, strips); ++i)
      others.push_back(std::async(std::launch::async, compressStrips));
    compressStrips();
    for (std::future<void>& other : others) other.get();
  }
  uLong check = checks[0];
  for (std::size_t i = 0; i < strips; ++i) {
    if (pieces[i].empty()) return;
    if (i > 0) {
      const std::int32_t rows = std::min(kStripRows, height - static_cast<std::int32_t>(i) * kStripRows);
      check = adler32_combine(check, checks[i], static_cast<z_off_t>(static_cast<std::size_t>(rows) * rowBytes));
    }
  }
  pieces.front().insert(0, "\x78\x5E");  // deflate, 32 KiB window, a level between fastest and default
  AppendBE(pieces.back(), static_cast<std::uint32_t>(check));
  for (std::string& piece : pieces) {
    WriteChunk(stream, "IDAT", piece);
    std::string().swap(piece);
  }
}

}  // namespace

TPNGWriter::TPNGWriter(const TBitmap& bitmap) : TPNGWriter(TBitmap(bitmap)) {}

TPNGWriter::TPNGWriter(TBitmap&& bitmap) : fImage(std::move(bitmap)) {
  if (fImage.BitsPerPixel() < 24) fImage.SetPixelFormat(TPixelFormat::pf24bit);
}

void TPNGWriter::SetDPI(std::int32_t dpi) { fDpi = dpi; }

void TPNGWriter::SetTransparentColor(std::uint32_t color) {
  fTransparent = true;
  fTransparentColor = color;
}

void TPNGWriter::SetAlphaMask(const TBitmap* mask, bool invert) {
  if (!mask || mask->Empty()) return;
  TBitmap gray = *mask;
  gray.SetPixelFormat(TPixelFormat::pf24bit);
  fAlphaRows.assign(static_cast<std::size_t>(gray.Height()), {});
  for (std::int32_t y = 0; y < gray.Height(); ++y) {
    std::vector<std::uint8_t>& row = fAlphaRows[static_cast<std::size_t>(y)];
    row.resize(static_cast<std::size_t>(gray.Width()));
    const std::uint8_t* pixel = gray.ScanLine(y);
    for (std::uint8_t& alpha : row) {
      alpha = invert ? static_cast<std::uint8_t>(255 - *pixel) : *pixel;
      pixel += 3;
    }
  }
  fAlpha = true;
}

void TPNGWriter::SetICCProfile(const std::string& profile) { fICCProfile = FlateCompressText(profile); }

void TPNGWriter::SaveToStream(TStream& stream) const { WriteImage(fImage, stream); }

void TPNGWriter::SaveBitmap(const TBitmap& bitmap, std::int32_t dpi, TStream& stream) {
  const bool direct = bitmap.BitsPerPixel() >= 24;
  TPNGWriter writer(direct ? TBitmap() : bitmap);
  writer.SetDPI(dpi);
  writer.WriteImage(direct ? bitmap : writer.fImage, stream);
}

void TPNGWriter::WriteImage(const TBitmap& image, TStream& stream) const {
  const std::int32_t width = image.Width();
  const std::int32_t height = image.Height();
  stream.WriteString(std::string_view(kSignature, kSignatureLength));

  std::string header;
  AppendBE(header, static_cast<std::uint32_t>(width));
  AppendBE(header, static_cast<std::uint32_t>(height));
  header += '\x08';
  header += fAlpha ? '\x06' : '\x02';
  header.append(3, '\0');
  WriteChunk(stream, "IHDR", header);

  if (fDpi > 0) {
    const auto perMetre = static_cast<std::uint32_t>(std::int64_t{fDpi} * 10000 / 254 + 1);
    std::string physical;
    AppendBE(physical, perMetre);
    AppendBE(physical, perMetre);
    physical += '\x01';
    WriteChunk(stream, "pHYs", physical);
  }
  if (fTransparent) {
    std::string transparency;
    for (int shift = 0; shift <= 16; shift += 8) {
      transparency += '\0';
      transparency += static_cast<char>((fTransparentColor >> shift) & 0xFF);
    }
    WriteChunk(stream, "tRNS", transparency);
  }
  if (!fICCProfile.empty()) WriteChunk(stream, "iCCP", std::string("PVXProfile\0\0", 12) + fICCProfile);

  const std::size_t channels = fAlpha ? 4 : 3;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * channels + 1;
  const std::size_t step = static_cast<std::size_t>(image.BitsPerPixel() / 8);
  // One PNG row (its filter byte, 0: none, then the samples) of image row y into row.
  const auto makeRow = [&](std::int32_t y, std::string& row) {
    auto* out = reinterpret_cast<std::uint8_t*>(row.data()) + 1;
    const std::uint8_t* pixel = image.ScanLine(y);
    const std::vector<std::uint8_t>* alphaRow =
        fAlpha ? &fAlphaRows[MaskIndex(y, height, fAlphaRows.size())] : nullptr;
    if (!alphaRow && step == 4) {
      ReverseToRGB<4>(pixel, out, width);
    } else if (!alphaRow) {
      ReverseToRGB<3>(pixel, out, width);
    } else {
      for (std::int32_t x = 0; x < width; ++x, pixel += step, out += channels) {
        out[0] = pixel[2];
        out[1] = pixel[1];
        out[2] = pixel[0];
        out[3] = (*alphaRow)[MaskIndex(x, width, alphaRow->size())];
      }
    }
  };
  const std::size_t threads = fStoredImageData ? 1 : CompressingThreads(rowBytes * static_cast<std::size_t>(height));
  if (threads <= 1) WriteRows(stream, makeRow, height, rowBytes, fStoredImageData ? 0 : kLevel);
  else WriteRowsInStrips(stream, makeRow, height, rowBytes, threads);
  WriteChunk(stream, "IEND", {});
}

void TPNGReader::LoadFromStream(TStream& stream) {
  if (stream.ReadString(kSignatureLength) != std::string_view(kSignature, kSignatureLength)) return;
  for (bool first = true;; first = false) {
    const std::int64_t chunkAt = stream.Position();
    const std::string lengthAndType = stream.ReadString(8);
    if (lengthAndType.size() < 8) return;
    const std::uint32_t length = GetBE(lengthAndType, 0);
    const std::string type = lengthAndType.substr(4);
    if (first != (type == "IHDR") || type == "IEND") return;
    const std::int64_t dataAt = chunkAt + 8;
    // Every chunk's data and CRC must lie within the stream: a length from the file allocates nothing more.
    if (std::int64_t{length} + 4 > stream.Size() - dataAt) return;
    const std::string data = stream.ReadString(length);
    if (type == "IHDR") {
      if (length < 13) return;
      Width = GetBE(data, 0);
      Height = GetBE(data, 4);
      BitDepth = static_cast<std::uint8_t>(data[8]);
      ColorType = static_cast<std::uint8_t>(data[9]);
      Compression = static_cast<std::uint8_t>(data[10]);
      Filter = static_cast<std::uint8_t>(data[11]);
      Interlace = static_cast<std::uint8_t>(data[12]);
    } else if (type == "PLTE") {
      PalettePosition = dataAt;
      Palette = data;
      PaletteCount = length / 3;
    } else if (type == "tRNS") {
      TransparencyPosition = chunkAt;
      Transparency = data;
    } else if (type == "IDAT") {
      if (ImageDataPosition == 0) ImageDataPosition = chunkAt;
      if (!ScanOnly) ImageData += data;
    } else if (type == "pHYs" && length == 9) {
      std::uint32_t x = GetBE(data, 0);
      std::uint32_t y = GetBE(data, 4);
      if (x == 0 || y == 0) {
        x = y = 96;
      } else if (data[8] == 1) {
        x = static_cast<std::uint32_t>(std::uint64_t{x} * 254 / 10000);
        y = static_cast<std::uint32_t>(std::uint64_t{y} * 254 / 10000);
      } else {
        y = static_cast<std::uint32_t>(std::uint64_t{y} * 96 / x);
        x = 96;
      }
      ResolutionX = x;
      ResolutionY = y;
    }
    if (stream.ReadString(4).size() < 4) return;
  }
}

}  // namespace pvx
