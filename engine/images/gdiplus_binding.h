// The process-wide binding of the GDI+ library: loaded by name at run time, its flat-API functions bound one
// by one, and two routines over them (the encoder lookup by MIME type and frame selection).
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/gdiplus/gdiplus_types.h"

namespace pvx {

// Binding states.
constexpr std::int32_t kGDIPlusNotTried = 0;
constexpr std::int32_t kGDIPlusLoadFailed = 1;
constexpr std::int32_t kGDIPlusFunctionMissing = 2;
constexpr std::int32_t kGDIPlusLoaded = 3;

// One entry point per bound function, nullptr until bound.
struct TGDIPlusEntryPoints {
#define PVX_GDIPLUS_ENTRY(name) decltype(&gdiplus::name) name = nullptr;
  PVX_GDIPLUS_BOUND_FUNCTIONS(PVX_GDIPLUS_ENTRY)
  // Optional: nullptr when the library lacks them, which leaves the binding state as it is.
  PVX_GDIPLUS_OPTIONAL_FUNCTIONS(PVX_GDIPLUS_ENTRY)
#undef PVX_GDIPLUS_ENTRY
};

// The entry points; callable only while the state is kGDIPlusLoaded.
const TGDIPlusEntryPoints& GDIPlus();
std::int32_t GDIPlusState();

// Loads the library (nullptr: "gdiplus.dll") and binds every function; answers the binding state.
std::int32_t LoadGDIPlus(const std::u16string* fileName);
// Frees the library: handle 0, state 0, every entry point nullptr.
void UnloadGDIPlus();

// The class identifier of the first encoder whose MIME type equals mimeType exactly.
bool FindImageEncoder(const std::u16string& mimeType, CLSID& classId);
// Selects frame (1-based) of a multi-page image; 1 (generic error) when there is no such frame.
GpStatus SelectImageFrame(GpImage* image, std::uint32_t frame);

}  // namespace pvx
