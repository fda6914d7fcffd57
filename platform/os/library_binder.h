// Libraries that only some runs need are opened on first use instead of being linked: Debian links its
// libraries to bind every symbol at load time, so each linked library costs every process start its full
// symbol resolution.
#pragma once

#include <string>

namespace pvx {

// Opens the library for the life of the process (never closed: its entry points stay bound); nullptr when it
// cannot be loaded.
void* OpenSharedLibrary(const char* soname);
// The entry point's address; nullptr when the library lacks it.
void* FindEntryPoint(void* library, const char* name);
// Why the last open or find failed, in the loader's words.
std::string SharedLibraryError();

// Opens one library and binds its entry points with their declared types, throwing TError when either fails.
template <typename TError>
class TLibraryBinder {
public:
  // `need` says who needs the library, for the message when it cannot be loaded ("Printing needs the CUPS
  // library").
  TLibraryBinder(const char* soname, const char* need) : fSoname(soname), fHandle(OpenSharedLibrary(soname)) {
    if (fHandle == nullptr)
      throw TError(std::string(need) + " " + soname + ", which cannot be loaded: " + SharedLibraryError());
  }

  template <typename TFunction>
  void Bind(const char* name, TFunction& function) const {
    function = reinterpret_cast<TFunction>(FindEntryPoint(fHandle, name));
    if (function == nullptr)
      throw TError(std::string("The library ") + fSoname + " lacks " + name + ": " + SharedLibraryError());
  }

private:
  const char* fSoname;
  void* fHandle;
};

}  // namespace pvx
