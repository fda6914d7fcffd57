// The print server's client library, bound when printing first needs it rather than when a program starts:
// libcups pulls some thirty further libraries into every process that links it, and most of our programs
// never print.
#pragma once

#include <cups/cups.h>

namespace pvx {

// The few entry points of libcups that printing uses, with their declared types.
struct TCupsLibrary {
  decltype(&::cupsServer) Server = nullptr;
  decltype(&::ippPort) Port = nullptr;
  decltype(&::cupsEncryption) Encryption = nullptr;
  decltype(&::httpConnect2) Connect = nullptr;
  decltype(&::httpClose) Close = nullptr;
  decltype(&::cupsGetNamedDest) GetNamedDest = nullptr;
  decltype(&::cupsGetDests2) GetDests = nullptr;
  decltype(&::cupsFreeDests) FreeDests = nullptr;
  decltype(&::cupsCopyDestInfo) CopyDestInfo = nullptr;
  decltype(&::cupsFreeDestInfo) FreeDestInfo = nullptr;
  decltype(&::cupsGetDestMediaDefault) GetDestMediaDefault = nullptr;
  decltype(&::cupsFindDestDefault) FindDestDefault = nullptr;
  decltype(&::ippGetResolution) GetResolution = nullptr;
  decltype(&::cupsPrintFile2) PrintFile = nullptr;
  decltype(&::cupsLastErrorString) LastErrorString = nullptr;
};

// The library, loaded on the first call and kept for the life of the process. Throws EPrinter when
// libcups.so.2 cannot be loaded or lacks one of the entry points.
const TCupsLibrary& CupsLibrary();

}  // namespace pvx
