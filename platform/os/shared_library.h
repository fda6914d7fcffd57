// Libraries opened when first needed rather than linked: every library a program links is loaded and has
// all of its symbols bound before main runs (Debian builds them to bind at once), which for the larger ones
// costs a short job more than its work. A binding opens the library once and takes the entry points it
// uses by name, with their declared types.
#pragma once

#include <stdexcept>
#include <string>

namespace pvx {

// A library that cannot be opened, or that lacks an entry point; the message says which and why.
class ESharedLibrary : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TSharedLibrary {
public:
  // Opens soname for the life of the process (never closed: such libraries keep per-process state).
  // Throws ESharedLibrary when it cannot be loaded.
  explicit TSharedLibrary(const char* soname);

  // Sets function to the entry point name; throws ESharedLibrary when the library lacks it.
  template <typename TFunction>
  void Bind(const char* name, TFunction& function) const {
    function = reinterpret_cast<TFunction>(Symbol(name));
  }

private:
  void* Symbol(const char* name) const;

  const char* fSoname;
  void* fHandle;
};

}  // namespace pvx
