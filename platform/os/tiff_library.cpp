/*
 * Fills one table of libtiff function pointers and shares it with all callers. The first
 * TiffLibrary call runs Load, which opens the library and binds each entry point by name. One
 * missing entry point fails the whole load, so callers never get a partly filled table.
 */
#include "platform/os/tiff_library.h"

#include <string>

#include "platform/os/shared_library.h"

namespace pvx {

namespace {

TTiffLibrary Load() try {
  const TSharedLibrary library("libtiff.so.6");
  TTiffLibrary tiff;
  // Bind casts to the member's type unchecked, so each name must match its member.
  library.Bind("TIFFClientOpenExt", tiff.ClientOpenExt);
  library.Bind("TIFFClose", tiff.Close);
  library.Bind("TIFFOpenOptionsAlloc", tiff.OpenOptionsAlloc);
  library.Bind("TIFFOpenOptionsFree", tiff.OpenOptionsFree);
  library.Bind("TIFFOpenOptionsSetErrorHandlerExtR", tiff.OpenOptionsSetErrorHandlerExtR);
  library.Bind("TIFFOpenOptionsSetWarningHandlerExtR", tiff.OpenOptionsSetWarningHandlerExtR);
  library.Bind("TIFFSetField", tiff.SetField);
  library.Bind("TIFFGetField", tiff.GetField);
  library.Bind("TIFFGetFieldDefaulted", tiff.GetFieldDefaulted);
  library.Bind("TIFFWriteScanline", tiff.WriteScanline);
  library.Bind("TIFFWriteDirectory", tiff.WriteDirectory);
  library.Bind("TIFFNumberOfDirectories", tiff.NumberOfDirectories);
  library.Bind("TIFFSetDirectory", tiff.SetDirectory);
  library.Bind("TIFFRawStripSize", tiff.RawStripSize);
  library.Bind("TIFFReadRawStrip", tiff.ReadRawStrip);
  library.Bind("TIFFReadRGBAImageOriented", tiff.ReadRGBAImageOriented);
  // The pointers stay valid after the local binder is gone, because it never closes the library.
  return tiff;
} catch (const ESharedLibrary& error) {
  throw ETiffLibraryError(std::string("TIFF images need the TIFF library. ") + error.what());
}

}  // namespace

// Concurrent first calls are serialised by the static's initialisation.
const TTiffLibrary& TiffLibrary() {
  // A failed load throws out of the initialiser, so the next call tries again.
  static const TTiffLibrary tiff = Load();
  return tiff;
}

}  // namespace pvx
