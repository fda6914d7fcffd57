#include "platform/print/cups_library.h"

#include "platform/os/library_binder.h"
#include "platform/print/printer_error.h"

namespace pvx {

namespace {

TCupsLibrary Load() {
  // The library keeps per-process state (server, credentials) for the life of the process.
  const TLibraryBinder<EPrinter> library("libcups.so.2", "Printing needs the CUPS library");
  TCupsLibrary cups;
  library.Bind("cupsServer", cups.Server);
  library.Bind("ippPort", cups.Port);
  library.Bind("cupsEncryption", cups.Encryption);
  library.Bind("httpConnect2", cups.Connect);
  library.Bind("httpClose", cups.Close);
  library.Bind("cupsGetNamedDest", cups.GetNamedDest);
  library.Bind("cupsGetDests2", cups.GetDests);
  library.Bind("cupsFreeDests", cups.FreeDests);
  library.Bind("cupsCopyDestInfo", cups.CopyDestInfo);
  library.Bind("cupsFreeDestInfo", cups.FreeDestInfo);
  library.Bind("cupsGetDestMediaDefault", cups.GetDestMediaDefault);
  library.Bind("cupsFindDestDefault", cups.FindDestDefault);
  library.Bind("ippGetResolution", cups.GetResolution);
  library.Bind("cupsPrintFile2", cups.PrintFile);
  library.Bind("cupsLastErrorString", cups.LastErrorString);
  return cups;
}

}  // namespace

const TCupsLibrary& CupsLibrary() {
  // A failed load throws out of the initialiser, so the next call tries again.
  static const TCupsLibrary cups = Load();
  return cups;
}

}  // namespace pvx
