// Preloaded into a program to stand another library in for libcrypto: every dlopen of a name holding
// "libcrypto" opens PVX_LIBCRYPTO_STAND_IN instead, a name that does not exist (a machine without the
// library) or a library that lacks its entry points.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

extern "C" void* dlopen(const char* name, int flags) {
  using TOpen = void* (*)(const char*, int);
  static const auto next = reinterpret_cast<TOpen>(dlsym(RTLD_NEXT, "dlopen"));
  const char* standIn = std::getenv("PVX_LIBCRYPTO_STAND_IN");
  if (name != nullptr && standIn != nullptr && std::strstr(name, "libcrypto") != nullptr) name = standIn;
  return next(name, flags);
}
