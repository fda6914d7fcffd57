#include "platform/print/cups_library.h"

#include <string>

#include "platform/os/shared_library.h"
#include "platform/print/printer_error.h"

namespace pvx {

namespace {

TCupsLibrary Load() {
  try {
    const TSharedLibrary library("libcups.so.2");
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
  } catch (const ESharedLibrary& error) {
    throw EPrinter(std::string("Printing needs the CUPS library. ") + error.what());
  }
}

}  // namespace

const TCupsLibrary& CupsLibrary() {
  // A failed load throws out of the initialiser, so the next call tries again.
  static const TCupsLibrary cups = Load();
  return cups;
}

}  // namespace pvx
