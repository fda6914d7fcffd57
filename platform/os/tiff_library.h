// libtiff, bound when a TIFF is first read or written rather than when a program starts: with its own
// codec libraries it is the largest single cost of every process start, and most runs never touch a TIFF.
// Only its headers (types and constants) are used at build time.
#pragma once

#include <tiffio.h>

#include <stdexcept>

namespace pvx {

class ETiffLibraryError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The entry points of libtiff that our TIFF readers and writers use, with their declared types.
struct TTiffLibrary {
  decltype(&::TIFFClientOpenExt) ClientOpenExt = nullptr;
  decltype(&::TIFFClose) Close = nullptr;
  decltype(&::TIFFOpenOptionsAlloc) OpenOptionsAlloc = nullptr;
  decltype(&::TIFFOpenOptionsFree) OpenOptionsFree = nullptr;
  decltype(&::TIFFOpenOptionsSetErrorHandlerExtR) OpenOptionsSetErrorHandlerExtR = nullptr;
  decltype(&::TIFFOpenOptionsSetWarningHandlerExtR) OpenOptionsSetWarningHandlerExtR = nullptr;
  decltype(&::TIFFSetField) SetField = nullptr;
  decltype(&::TIFFGetField) GetField = nullptr;
  decltype(&::TIFFGetFieldDefaulted) GetFieldDefaulted = nullptr;
  decltype(&::TIFFWriteScanline) WriteScanline = nullptr;
  decltype(&::TIFFWriteDirectory) WriteDirectory = nullptr;
  decltype(&::TIFFNumberOfDirectories) NumberOfDirectories = nullptr;
  decltype(&::TIFFSetDirectory) SetDirectory = nullptr;
  decltype(&::TIFFRawStripSize) RawStripSize = nullptr;
  decltype(&::TIFFReadRawStrip) ReadRawStrip = nullptr;
  decltype(&::TIFFReadRGBAImageOriented) ReadRGBAImageOriented = nullptr;
};

// The library, loaded on the first call and kept for the life of the process. Throws ETiffLibraryError when
// libtiff.so.6 cannot be loaded or lacks one of the entry points.
const TTiffLibrary& TiffLibrary();

}  // namespace pvx
