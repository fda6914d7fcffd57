/*
 * Wraps the dynamic loader for TLibraryBinder, reporting each failure as null.
 */
#include "platform/os/library_binder.h"

#include <dlfcn.h>

namespace pvx {

void* OpenSharedLibrary(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

void* FindEntryPoint(void* library, const char* name) { return dlsym(library, name); }

std::string SharedLibraryError() {
  // Reading the message clears it, so ask once, right after the failure.
  const char* error = dlerror();
  return error != nullptr ? error : "unknown error";
}

}  // namespace pvx
