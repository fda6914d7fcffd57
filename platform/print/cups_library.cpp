#include "platform/print/cups_library.h"

#include <dlfcn.h>

#include <string>

#include "platform/print/printer_error.h"

namespace pvx {

namespace {

constexpr const char* kCupsSoname = "libcups.so.2";

std::string LoadError() {
  const char* error = dlerror();
  return error != nullptr ? error : "unknown error";
}

template <typename TFunction>
void Bind(void* handle, const char* name, TFunction& function) {
  function = reinterpret_cast<TFunction>(dlsym(handle, name));
  if (function == nullptr)
    throw EPrinter(std::string("The print library ") + kCupsSoname + " lacks " + name + ": " + LoadError());
}

TCupsLibrary Load() {
  // Never closed: the library keeps per-process state (server, credentials) for the life of the process.
  void* handle = dlopen(kCupsSoname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr)
    throw EPrinter(std::string("Printing needs the CUPS library ") + kCupsSoname +
                   ", which cannot be loaded: " + LoadError());
  TCupsLibrary cups;
  Bind(handle, "cupsServer", cups.Server);
  Bind(handle, "ippPort", cups.Port);
  Bind(handle, "cupsEncryption", cups.Encryption);
  Bind(handle, "httpConnect2", cups.Connect);
  Bind(handle, "httpClose", cups.Close);
  Bind(handle, "cupsGetNamedDest", cups.GetNamedDest);
  Bind(handle, "cupsGetDests2", cups.GetDests);
  Bind(handle, "cupsFreeDests", cups.FreeDests);
  Bind(handle, "cupsCopyDestInfo", cups.CopyDestInfo);
  Bind(handle, "cupsFreeDestInfo", cups.FreeDestInfo);
  Bind(handle, "cupsGetDestMediaDefault", cups.GetDestMediaDefault);
  Bind(handle, "cupsFindDestDefault", cups.FindDestDefault);
  Bind(handle, "ippGetResolution", cups.GetResolution);
  Bind(handle, "cupsPrintFile2", cups.PrintFile);
  Bind(handle, "cupsLastErrorString", cups.LastErrorString);
  return cups;
}

}  // namespace

const TCupsLibrary& CupsLibrary() {
  // A failed load throws out of the initialiser, so the next call tries again.
  static const TCupsLibrary cups = Load();
  return cups;
}

}  // namespace pvx
