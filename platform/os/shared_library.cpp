/*
 * Opens a library and looks up its symbols by name, turning loader failures into exceptions that
 * carry the loader's reason.
 */
#include "platform/os/shared_library.h"

#include <dlfcn.h>

namespace pvx {

namespace {

std::string LoadError() {
  const char* error = dlerror();
  return error != nullptr ? error : "unknown error";
}

}  // namespace

// Only the pointer to soname is kept, for later messages, so the text must live as long as this
// object.
TSharedLibrary::TSharedLibrary(const char* soname) : fSoname(soname), fHandle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
  if (fHandle == nullptr) throw ESharedLibrary(std::string("The library ") + soname + " cannot be loaded: " + LoadError());
}

void* TSharedLibrary::Symbol(const char* name) const {
  void* symbol = dlsym(fHandle, name);
  if (symbol == nullptr) throw ESharedLibrary(std::string("The library ") + fSoname + " lacks " + name + ": " + LoadError());
  return symbol;
}

}  // namespace pvx
