#include "engine/images/gdiplus_binding.h"

#include <atomic>
#include <vector>

#include "platform/gdiplus/gdiplus_library.h"

namespace pvx {

namespace {

struct TBinding {
  HMODULE Library = nullptr;
  // Read without a lock by renders on other threads while one of them binds the library.
  std::atomic<std::int32_t> State = kGDIPlusNotTried;
  TGDIPlusEntryPoints EntryPoints;

  // The library is freed at program end.
  ~TBinding() {
    if (Library) FreeLibrary(Library);
  }
};

TBinding& Binding() {
  static TBinding binding;
  return binding;
}

// Stores the address of the named export; a missing one leaves nullptr and marks the binding incomplete.
template <class TFunction>
void BindGDIPlusFunction(TFunction& entryPoint, const char* name) {
  entryPoint = reinterpret_cast<TFunction>(GetProcAddress(Binding().Library, name));
  if (!entryPoint) Binding().State = kGDIPlusFunctionMissing;
}

}  // namespace

const TGDIPlusEntryPoints& GDIPlus() { return Binding().EntryPoints; }

std::int32_t GDIPlusState() { return Binding().State; }

std::int32_t LoadGDIPlus(const std::u16string* fileName) {
  UnloadGDIPlus();
  TBinding& binding = Binding();
  binding.Library = LoadLibraryW(fileName ? std::u16string_view(*fileName) : std::u16string_view(u"gdiplus.dll"));
  if (!binding.Library) {
    binding.State = kGDIPlusLoadFailed;
    return binding.State;
  }
  binding.State = kGDIPlusLoaded;
#define PVX_GDIPLUS_BIND(name) BindGDIPlusFunction(binding.EntryPoints.name, #name);
  PVX_GDIPLUS_BOUND_FUNCTIONS(PVX_GDIPLUS_BIND)
#undef PVX_GDIPLUS_BIND
#define PVX_GDIPLUS_BIND_OPTIONAL(name) \
  binding.EntryPoints.name = reinterpret_cast<decltype(&gdiplus::name)>(GetProcAddress(binding.Library, #name));
  PVX_GDIPLUS_OPTIONAL_FUNCTIONS(PVX_GDIPLUS_BIND_OPTIONAL)
#undef PVX_GDIPLUS_BIND_OPTIONAL
  return binding.State;
}

void UnloadGDIPlus() {
  TBinding& binding = Binding();
  if (binding.Library) FreeLibrary(binding.Library);
  binding.Library = nullptr;
  binding.State = kGDIPlusNotTried;
  binding.EntryPoints = TGDIPlusEntryPoints();
}

bool FindImageEncoder(const std::u16string& mimeType, CLSID& classId) {
  if (GDIPlusState() != kGDIPlusLoaded) return false;
  std::uint32_t count = 0, size = 0;
  GDIPlus().GdipGetImageEncodersSize(&count, &size);
  if (count == 0 || size < count * sizeof(ImageCodecInfo)) return false;
  std::vector<ImageCodecInfo> buffer((size + sizeof(ImageCodecInfo) - 1) / sizeof(ImageCodecInfo));
  GDIPlus().GdipGetImageEncoders(count, size, buffer.data());
  for (std::uint32_t i = 0; i < count; ++i) {
    if (buffer[i].MimeType && mimeType == buffer[i].MimeType) {
      classId = buffer[i].Clsid;
      return true;
    }
  }
  return false;
}

GpStatus SelectImageFrame(GpImage* image, std::uint32_t frame) {
  std::uint32_t count = 0;
  if (GDIPlus().GdipImageGetFrameCount(image, &FrameDimensionPage, &count) == Ok && frame >= 1 && frame <= count)
    return GDIPlus().GdipImageSelectActiveFrame(image, &FrameDimensionPage, frame - 1);
  return GenericError;
}

}  // namespace pvx
