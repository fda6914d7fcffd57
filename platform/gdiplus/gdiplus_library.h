// Loading the GDI+ library by name and finding its functions by their export names. The loader knows one
// library, "gdiplus.dll" (in any folder, any letter case), backed by this layer. The library can be switched
// off (SetGdiplusAvailable, or PVX_GDIPLUS=off in the environment): it then fails to load, as a missing DLL
// does; SetGdiplusMissingExport makes one export unknown, as in an older library version.
#pragma once

#include <string>
#include <string_view>

namespace pvx {

using HMODULE = void*;

// nullptr when the library cannot be loaded.
HMODULE LoadLibraryW(std::u16string_view fileName);
// The address of the named export, nullptr when the library has no such export.
void* GetProcAddress(HMODULE module, std::string_view name);
bool FreeLibrary(HMODULE module);

void SetGdiplusAvailable(bool available);
// An empty name restores every export.
void SetGdiplusMissingExport(std::string name);

}  // namespace pvx
