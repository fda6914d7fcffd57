#include "engine/images/jpeg_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>

#include "engine/images/jpeg_progress.h"
#include "platform/clipboard/clipboard.h"

namespace pvx {

namespace {

// A file that needs more scans than this is hostile: each scan walks the whole image again.
constexpr int kMaxScans = 1000;
constexpr int kQuantizedColors = 236;
constexpr std::size_t kDestinationBufferSize = 65536;
// Rows handed to libjpeg per call; its recommended output buffer height is at most 4.
constexpr int kRowsPerCall = 16;

struct TJPEGErrorManager {
  jpeg_error_mgr Public;
  std::jmp_buf Jump;
};

// libjpeg must not come back from a fatal error: jump back to the call that started the work.
[[noreturn]] void ErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<TJPEGErrorManager*>(info->err)->Jump, 1);
}
void EmitMessage(j_common_ptr, int) {}
void OutputMessage(j_common_ptr) {}

void LimitScans(j_common_ptr info) {
  if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
    ErrorExit(info);
}

// A libjpeg compressor or decompressor whose fatal errors come back as a false result of Run. The work
// inside Run may keep only trivially destructible locals, since a fatal error leaves it by longjmp.
template <class TInfo>
class TJPEGCodec {
public:
  TJPEGCodec() {
    std::memset(&Info, 0, sizeof Info);
    Info.err = jpeg_std_error(&fError.Public);
    fError.Public.error_exit = ErrorExit;
    fError.Public.emit_message = EmitMessage;
    fError.Public.output_message = OutputMessage;
  }
  ~TJPEGCodec() { jpeg_destroy(reinterpret_cast<j_common_ptr>(&Info)); }
  TJPEGCodec(const TJPEGCodec&) = delete;
  TJPEGCodec& operator=(const TJPEGCodec&) = delete;

  template <class TWork>
  bool Run(TWork&& work) {
    if (setjmp(fError.Jump)) return false;
    work(Info);
    return true;
  }

  TInfo Info;

private:
  TJPEGErrorManager fError;
};

// Compressed output collected into a byte string through a fixed buffer.
struct TStringDestination {
  jpeg_destination_mgr Public;
  std::string* Out;
  JOCTET Buffer[kDestinationBufferSize];

  static TStringDestination& Of(j_compress_ptr info) { return *reinterpret_cast<TStringDestination*>(info->dest); }

  bool Append(std::size_t count) noexcept {
    try {
      Out->append(reinterpret_cast<const char*>(Buffer), count);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  static void Init(j_compress_ptr info) {
    TStringDestination& destination = Of(info);
    destination.Public.next_output_byte = destination.Buffer;
    destination.Public.free_in_buffer = kDestinationBufferSize;
  }
  static boolean Empty(j_compress_ptr info) {
    TStringDestination& destination = Of(info);
    if (!destination.Append(kDestinationBufferSize)) ErrorExit(reinterpret_cast<j_common_ptr>(info));
    Init(info);
    return TRUE;
  }
  static void Term(j_compress_ptr info) {
    TStringDestination& destination = Of(info);
    if (!destination.Append(kDestinationBufferSize - destination.Public.free_in_buffer))
      ErrorExit(reinterpret_cast<j_common_ptr>(info));
  }
};

// Reads or writes all rows of a bitmap through libjpeg, several rows per call.
template <class TInfo, class TTransfer>
void TransferRows(TInfo& info, JDIMENSION& row, JDIMENSION height, TBitmap& bitmap, TTransfer transfer) {
  while (row < height) {
    JSAMPROW rows[kRowsPerCall];
    const JDIMENSION count = std::min<JDIMENSION>(height - row, kRowsPerCall);
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = bitmap.ScanLine(static_cast<std::int32_t>(row + i));
    if (transfer(&info, rows, count) == 0) ErrorExit(reinterpret_cast<j_common_ptr>(&info));
  }
}

std::uint8_t Level(double value) { return static_cast<std::uint8_t>(std::nearbyint(ClampUnit(value) * 255.0)); }

}  // namespace

TJPEGPixelFormat PixelFormatForScreenDepth(int bitsPerPixel) {
  return bitsPerPixel > 0 && bitsPerPixel <= 8 ? TJPEGPixelFormat::jf8Bit : TJPEGPixelFormat::jf24Bit;
}

const TJPEGOptions& JPEGDefaults() {
  static const TJPEGOptions defaults = [] {
    TJPEGOptions options = kJPEGDefaults;
    options.PixelFormat = PixelFormatForScreenDepth(ScreenColorDepth());
    return options;
  }();
  return defaults;
}

TPDFJPEGImage::TPDFJPEGImage()
    : fImage(std::make_shared<TJPEGData>()),
      fOwnColorManager(std::make_unique<TPDFSimpleColorManager>()),
      fColorManager(fOwnColorManager.get()) {}

TPDFJPEGImage::~TPDFJPEGImage() = default;

bool TPDFJPEGImage::LoadFromStream(TStream& stream) {
  fImage = std::make_shared<TJPEGData>();
  fBitmap.reset();
  fProgressive = false;
  const std::int64_t count = stream.Size() - stream.Position();
  fImage->Data = stream.ReadString(count);
  if (fImage->Data.empty()) return false;
  TJPEGCodec<jpeg_decompress_struct> codec;
  TJPEGData& image = *fImage;
  bool progressive = false;
  const bool read = codec.Run([&image, &progressive](jpeg_decompress_struct& info) {
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(image.Data.data()),
                 static_cast<unsigned long>(image.Data.size()));
    jpeg_read_header(&info, TRUE);
    image.Width = static_cast<std::int32_t>(info.image_width);
    image.Height = static_cast<std::int32_t>(info.image_height);
    image.Grayscale = info.jpeg_color_space == JCS_GRAYSCALE;
    image.Components = info.num_components;
    progressive = jpeg_has_multiple_scans(&info);
  });
  fProgressive = read && progressive;
  return read;
}

bool TPDFJPEGImage::SaveToStream(TStream& stream) {
  if (fImage->Data.empty() && !Encode()) return false;
  try {
    stream.WriteString(fImage->Data);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

void TPDFJPEGImage::Assign(const TPDFJPEGImage& source) {
  if (&source == this) return;
  fImage = source.fImage;
  fProgressive = source.fProgressive;
  fBitmap = source.fBitmap ? std::make_unique<TBitmap>(*source.fBitmap) : nullptr;
}

void TPDFJPEGImage::AssignBitmap(const TBitmap& bitmap) {
  fImage = std::make_shared<TJPEGData>();
  fProgressive = false;
  fBitmap = std::make_unique<TBitmap>(bitmap);
}

bool TPDFJPEGImage::AssignTo(TBitmap& destination) {
  const TBitmap* bitmap = DecodedBitmap();
  if (!bitmap) return false;
  destination = *bitmap;
  return true;
}

bool TPDFJPEGImage::Decode() {
  if (!fDecodeMode) {
    fBitmap.reset();
    fDecodeMode = true;
    DecodedBitmap();
  }
  return fBitmap != nullptr;
}

bool TPDFJPEGImage::SaveAsBitmap(TStream& stream) {
  const TBitmap* bitmap = DecodedBitmap();
  if (!bitmap) return false;
  try {
    bitmap->SaveToStream(stream);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

void TPDFJPEGImage::SetColorManager(TPDFColorManager* manager) {
  if (!manager) return;
  fOwnColorManager.reset();
  fColorManager = manager;
}

bool TPDFJPEGImage::GetEmpty() const {
  if (!fImage->Data.empty()) return false;
  return !fBitmap || fBitmap->Empty();
}

namespace {

// The size libjpeg gives a side scaled down by 1 / denominator.
std::int32_t Scaled(std::int32_t size, TJPEGScale scale) {
  const std::int32_t denominator = 1 << static_cast<int>(scale);
  return (size + denominator - 1) / denominator;
}

}  // namespace

std::int32_t TPDFJPEGImage::GetWidth() const { return fBitmap ? fBitmap->Width() : Scaled(fImage->Width, Options.Scale); }

std::int32_t TPDFJPEGImage::GetHeight() const {
  return fBitmap ? fBitmap->Height() : Scaled(fImage->Height, Options.Scale);
}

void TPDFJPEGImage::Progress(TJPEGProgressStage stage, int percent, bool redrawNow, const TRect& rows) {
  if (OnProgress) OnProgress(*this, stage, percent, redrawNow, rows);
}

bool TPDFJPEGImage::SaveToClipboardFormat(std::uint16_t& format) {
  const TBitmap* bitmap = DecodedBitmap();
  if (!bitmap || !SetClipboardBitmap(*bitmap)) return false;
  format = CF_BITMAP;
  return true;
}

bool TPDFJPEGImage::LoadFromClipboardFormat(std::uint16_t format) {
  TBitmap picture;
  if (format != CF_BITMAP || !GetClipboardBitmap(picture)) return false;
  AssignBitmap(picture);
  return true;
}

const TBitmap* TPDFJPEGImage::DecodedBitmap() {
  if (fBitmap || fImage->Data.empty()) return fBitmap.get();
  Progress(TJPEGProgressStage::psStarting, 0);
  fBitmap = DecodeData();
  Progress(TJPEGProgressStage::psEnding, fBitmap ? 100 : 0);
  return fBitmap.get();
}

void TPDFJPEGImage::Draw(TCanvas& canvas, const TRect& rectangle) {
  if (const TBitmap* bitmap = DecodedBitmap())
    canvas.CopyRect(rectangle, *bitmap, TRect{0, 0, bitmap->Width(), bitmap->Height()});
}

bool TPDFJPEGImage::Equals(const TPDFJPEGImage& other) const {
  if (!fImage->Data.empty() && !other.fImage->Data.empty()) return fImage->Data == other.fImage->Data;
  return fImage == other.fImage;
}

bool TPDFJPEGImage::ReadData(TStream& stream) {
  const std::string count = stream.ReadString(4);
  if (count.size() < 4) return false;
  std::uint32_t size = 0;
  for (int i = 3; i >= 0; --i) size = (size << 8) | static_cast<std::uint8_t>(count[static_cast<std::size_t>(i)]);
  const std::string data = stream.ReadString(size);
  TByteViewStream file(data);
  LoadFromStream(file);
  return data.size() == size;
}

bool TPDFJPEGImage::WriteData(TStream& stream) {
  std::string data;
  if (!GetEmpty()) {
    TMemoryStream encoded;
    if (!SaveToStream(encoded)) return false;
    data = encoded.TakeData();
  }
  const auto size = static_cast<std::uint32_t>(data.size());
  std::string count(4, '\0');
  for (int i = 0; i < 4; ++i) count[static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
  try {
    stream.WriteString(count + data);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

std::unique_ptr<TBitmap> TPDFJPEGImage::DecodeData() {
  const std::string& data = fImage->Data;
  if (data.empty()) return nullptr;
  TJPEGCodec<jpeg_decompress_struct> codec;
  const TJPEGProgressMonitor::TReport report = RunningReport();
  TJPEGProgressMonitor progress(report, ProgressClock, LimitScans);
  const TJPEGOptions& options = Options;
  bool quantize = false;
  bool grayLevels = false;
  const bool prepared = codec.Run([&](jpeg_decompress_struct& info) {
    jpeg_create_decompress(&info);
    info.progress = &progress.Public;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 1u << static_cast<unsigned>(options.Scale);
    info.do_block_smoothing = options.Smoothing;
    if (options.Grayscale) info.out_color_space = JCS_GRAYSCALE;
    // The bitmap's 24-bit pixels are blue, green, red.
    if (info.out_color_space == JCS_RGB) info.out_color_space = JCS_EXT_BGR;
    grayLevels = options.GrayLevels && info.out_color_space == JCS_GRAYSCALE;
    quantize = (info.out_color_space == JCS_GRAYSCALE && !grayLevels) ||
               (options.PixelFormat == TJPEGPixelFormat::jf8Bit && info.out_color_space == JCS_EXT_BGR);
    if (quantize) {
      info.quantize_colors = TRUE;
      info.desired_number_of_colors = kQuantizedColors;
    }
    if (options.Performance == TJPEGPerformance::jpBestSpeed) {
      info.dct_method = JDCT_IFAST;
      info.two_pass_quantize = FALSE;
      info.dither_mode = JDITHER_ORDERED;
    }
    jpeg_calc_output_dimensions(&info);
  });
  jpeg_decompress_struct& info = codec.Info;
  if (!prepared || info.output_width == 0 || info.output_height == 0 ||
      std::int64_t{info.output_width} * info.output_height > TBitmap::kMaxPixels)
    return nullptr;
  const bool cmyk = info.out_color_space == JCS_CMYK;
  const bool oneByte = quantize || grayLevels;
  const int components = oneByte ? 1 : cmyk ? 4 : info.out_color_space == JCS_EXT_BGR ? 3 : 0;
  if (components == 0 || (!quantize && info.out_color_components != components)) return nullptr;

  auto bitmap = std::make_unique<TBitmap>(
      static_cast<std::int32_t>(info.output_width), static_cast<std::int32_t>(info.output_height),
      oneByte ? TPixelFormat::pf8bit : cmyk ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
  TBitmap& pixels = *bitmap;
  std::array<TPaletteEntry, 256> palette{};
  std::size_t paletteSize = 0;
  const bool invertGray = fDecodeMode;
  const bool decoded = codec.Run([&](jpeg_decompress_struct& decompressor) {
    jpeg_start_decompress(&decompressor);
    TransferRows(decompressor, decompressor.output_scanline, decompressor.output_height, pixels, jpeg_read_scanlines);
    // The colour map lives only until the decompression finishes.
    if (quantize && decompressor.colormap) {
      paletteSize = static_cast<std::size_t>(std::clamp(decompressor.actual_number_of_colors, 0, 256));
      for (std::size_t i = 0; i < paletteSize; ++i) {
        TPaletteEntry& entry = palette[i];
        if (decompressor.out_color_components == 1) {
          const JSAMPLE level = decompressor.colormap[0][i];
          entry.Red = entry.Green = entry.Blue = invertGray ? static_cast<std::uint8_t>(255 - level) : level;
        } else {
          entry.Red = decompressor.colormap[2][i];
          entry.Green = decompressor.colormap[1][i];
          entry.Blue = decompressor.colormap[0][i];
        }
      }
    }
    jpeg_finish_decompress(&decompressor);
  });
  if (!decoded) return nullptr;
  if (quantize) bitmap->SetPalette(std::vector<TPaletteEntry>(palette.begin(), palette.begin() + paletteSize));
  if (grayLevels) {
    std::vector<TPaletteEntry> levels = GrayPalette(256);
    if (invertGray) std::reverse(levels.begin(), levels.end());
    bitmap->SetPalette(std::move(levels));
  }
  if (cmyk) ConvertCMYK(*bitmap);
  return bitmap;
}

TJPEGProgressMonitor::TReport TPDFJPEGImage::RunningReport() {
  if (!OnProgress) return nullptr;
  return [this](int percent, const TRect& rows, bool redrawNow) {
    Progress(TJPEGProgressStage::psRunning, percent, redrawNow, rows);
  };
}

void TPDFJPEGImage::ConvertCMYK(TBitmap& bitmap) const {
  // In decode mode the channels are inks as stored; otherwise stored inverted, as Adobe writes CMYK JPEGs.
  const auto ink = [this](std::uint8_t byte) { return fDecodeMode ? byte / 255.0 : 1.0 - byte / 255.0; };
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* pixel = bitmap.ScanLine(y);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x, pixel += 4) {
      const TPDFRGBValue rgb = fColorManager->CMYKToRGB({ink(pixel[0]), ink(pixel[1]), ink(pixel[2]), ink(pixel[3])});
      pixel[0] = Level(rgb.B);
      pixel[1] = Level(rgb.G);
      pixel[2] = Level(rgb.R);
      pixel[3] = 0;
    }
  }
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
}

bool TPDFJPEGImage::Encode() {
  fImage = std::make_shared<TJPEGData>();
  if (!fBitmap || fBitmap->Empty()) return false;
  Progress(TJPEGProgressStage::psStarting, 0);
  const bool encoded = EncodeBitmap();
  Progress(TJPEGProgressStage::psEnding, encoded ? 100 : 0);
  return encoded;
}

bool TPDFJPEGImage::EncodeBitmap() {
  TBitmap source = *fBitmap;
  source.SetPixelFormat(TPixelFormat::pf24bit);
  std::string out;
  auto destination = std::make_unique<TStringDestination>();
  destination->Out = &out;
  destination->Public.init_destination = TStringDestination::Init;
  destination->Public.empty_output_buffer = TStringDestination::Empty;
  destination->Public.term_destination = TStringDestination::Term;
  TJPEGCodec<jpeg_compress_struct> codec;
  const TJPEGOptions& options = Options;
  const TJPEGProgressMonitor::TReport report = RunningReport();
  TJPEGProgressMonitor progress(report, ProgressClock);
  const bool encoded = codec.Run([&](jpeg_compress_struct& info) {
    jpeg_create_compress(&info);
    info.progress = &progress.Public;
    info.dest = &destination->Public;
    info.image_width = static_cast<JDIMENSION>(source.Width());
    info.image_height = static_cast<JDIMENSION>(source.Height());
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp<int>(options.Quality, 1, 100), TRUE);
    if (options.Grayscale) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    jpeg_start_compress(&info, TRUE);
    TransferRows(info, info.next_scanline, info.image_height, source, jpeg_write_scanlines);
    jpeg_finish_compress(&info);
  });
  if (!encoded) return false;
  fImage->Data = std::move(out);
  fImage->Width = source.Width();
  fImage->Height = source.Height();
  fImage->Grayscale = options.Grayscale;
  return true;
}

}  // namespace pvx
