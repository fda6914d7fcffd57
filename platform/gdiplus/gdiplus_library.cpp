#include "platform/gdiplus/gdiplus_library.h"

#include <cstdlib>

#include "platform/gdiplus/gdiplus_flat.h"

namespace pvx {

namespace {

struct TExport {
  std::string_view Name;
  void* Address;
};

#define PVX_GDIPLUS_EXPORT(name) TExport{#name, reinterpret_cast<void*>(&gdiplus::name)},
const TExport kExports[] = {PVX_GDIPLUS_BOUND_FUNCTIONS(PVX_GDIPLUS_EXPORT)
                                PVX_GDIPLUS_OPTIONAL_FUNCTIONS(PVX_GDIPLUS_EXPORT)};
#undef PVX_GDIPLUS_EXPORT

// The one module the loader hands out.
int gModule = 0;
bool gAvailable = true;
std::string gMissingExport;

bool SwitchedOffByEnvironment() {
  const char* value = std::getenv("PVX_GDIPLUS");
  return value && std::string_view(value) == "off";
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool NamesTheLibrary(std::u16string_view fileName) {
  const std::size_t cut = fileName.find_last_of(u"/\\:");
  const std::u16string_view file = cut == std::u16string_view::npos ? fileName : fileName.substr(cut + 1);
  constexpr std::u16string_view kName = u"gdiplus.dll";
  if (file.size() != kName.size()) return false;
  for (std::size_t i = 0; i < file.size(); ++i)
    if (Lower(file[i]) != kName[i]) return false;
  return true;
}

}  // namespace

HMODULE LoadLibraryW(std::u16string_view fileName) {
  if (!gAvailable || SwitchedOffByEnvironment() || !NamesTheLibrary(fileName)) return nullptr;
  return &gModule;
}

void* GetProcAddress(HMODULE module, std::string_view name) {
  if (module != &gModule || name == gMissingExport) return nullptr;
  for (const TExport& entry : kExports)
    if (entry.Name == name) return entry.Address;
  return nullptr;
}

bool FreeLibrary(HMODULE module) { return module == &gModule; }

void SetGdiplusAvailable(bool available) { gAvailable = available; }

void SetGdiplusMissingExport(std::string name) { gMissingExport = std::move(name); }

}  // namespace pvx
