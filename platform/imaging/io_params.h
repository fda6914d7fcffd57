// The input/output parameters that travel with each image of the imaging platform: how it was read, how it
// is to be written, and the document texts of PDF output.
#pragma once

#include <cstdint>
#include <string>

namespace pvx {

// How an image becomes a PDF page's image data.
enum class TIOPDFCompression : std::int32_t {
  ioPDF_UNCOMPRESSED = 0,
  ioPDF_RLE = 1,      // PackBits rows (one-bit images)
  ioPDF_G4FAX = 2,    // CCITT Group 4 (one-bit images)
  ioPDF_G3FAX2D = 3,  // CCITT Group 3 two-dimensional (one-bit images)
  ioPDF_JPEG = 4,     // JPEG (colour images; one-bit images take Group 3 instead)
  ioPDF_LZW = 5,
};

enum class TIOJPEGColorSpace : std::int32_t { ioJPEG_RGB = 0, ioJPEG_GRAYLEV = 1 };

struct TIOParams {
  std::int32_t BitsPerSample = 8;
  std::int32_t SamplesPerPixel = 3;
  // The page size of PDF output, in points: US Letter unless the user chose otherwise.
  std::int32_t PaperWidth = 612;
  std::int32_t PaperHeight = 792;
  TIOPDFCompression PDFCompression = TIOPDFCompression::ioPDF_UNCOMPRESSED;
  TIOJPEGColorSpace JPEG_ColorSpace = TIOJPEGColorSpace::ioJPEG_RGB;
  // 1 (smallest) to 100 (best).
  std::int32_t JPEG_Quality = 80;
  // Document texts, in the system's ANSI code page.
  std::string PDF_Title;
  std::string PDF_Author;
  std::string PDF_Subject;
  std::string PDF_Keywords;
  std::string PDF_Creator;
  std::string PDF_Producer;
};

}  // namespace pvx
