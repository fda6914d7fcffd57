#include "platform/imaging/recognition_plugin.h"

#include <dlfcn.h>

#include <QString>
#include <algorithm>
#include <vector>

namespace pvx {

namespace {

void Check(int status, const char* call) {
  if (status != 0) throw EOCRError(std::string("the recognition plug-in failed in ") + call + " (status " +
                                   std::to_string(status) + ")");
}

template <typename T>
void Bind(void* library, const char* name, T& entry) {
  entry = reinterpret_cast<T>(::dlsym(library, name));
}

}  // namespace

TOCRText::TOCRText(std::shared_ptr<TRecognitionPlugin> plugin, void* handle)
    : fPlugin(std::move(plugin)), fHandle(handle) {}

TOCRText::~TOCRText() { fPlugin->fFreeText(fHandle); }

std::u16string TOCRText::Text() const {
  const char* text = fPlugin->fTextOf(fHandle);
  return text ? QString::fromUtf8(text).toStdU16String() : std::u16string();
}

TOCRObject::TOCRObject(std::shared_ptr<TRecognitionPlugin> plugin, void* handle)
    : fPlugin(std::move(plugin)), fHandle(handle) {}

TOCRObject::~TOCRObject() { fPlugin->fFree(fHandle); }

void TOCRObject::SetLayout(std::int32_t layout, std::int32_t reserved) {
  Check(fPlugin->fSetLayout(fHandle, layout, reserved), "setting the layout");
}

void TOCRObject::SetResolution(std::int32_t dpi, std::int32_t reserved) {
  Check(fPlugin->fSetResolution(fHandle, dpi, reserved), "setting the resolution");
}

std::unique_ptr<TOCRText> TOCRObject::Recognize(const TIEBitmap& bitmap, const TOCRRect& rect, std::int32_t reserved,
                                               const std::atomic<bool>* cancel) {
  // The plug-in reads colour rows; one-bit rows are spread to three bytes a pixel.
  std::vector<unsigned char> expanded;
  const unsigned char* pixels = reinterpret_cast<const unsigned char*>(bitmap.Pixels().data());
  std::int64_t bytesPerLine = bitmap.RowLength();
  if (bitmap.PixelFormat() == TIEPixelFormat::ie1g) {
    bytesPerLine = std::int64_t{bitmap.Width()} * 3;
    expanded.resize(static_cast<std::size_t>(bytesPerLine * bitmap.Height()));
    for (std::int32_t y = 0; y < bitmap.Height(); ++y)
      for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
        const bool white = (bitmap.Scanline(y)[x / 8] >> (7 - x % 8)) & 1;
        std::fill_n(expanded.begin() + y * bytesPerLine + x * 3, 3, white ? 255 : 0);
      }
    pixels = expanded.data();
  }
  return Recognize(pixels, bitmap.Width(), bitmap.Height(), bytesPerLine, rect, reserved, cancel);
}

std::unique_ptr<TOCRText> TOCRObject::Recognize(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                               std::int64_t bytesPerLine, const TOCRRect& rect, std::int32_t reserved,
                                               const std::atomic<bool>* cancel) {
  if (rect.Left < 0 || rect.Top < 0 || rect.Width <= 0 || rect.Height <= 0 || rect.Left > width - rect.Width ||
      rect.Top > height - rect.Height)
    throw EOCRError("the area to recognise lies outside the image");
  void* text = nullptr;
  const int status = fPlugin->fRecognize(fHandle, pixels, width, height, static_cast<int>(bytesPerLine), rect.Left,
                                         rect.Top, rect.Width, rect.Height, reserved, cancel, &text);
  if (status == kPluginStatusCancelled) throw EOCRCancelled();
  Check(status, "recognition");
  if (!text) throw EOCRError("the recognition plug-in answered no text");
  return std::make_unique<TOCRText>(fPlugin, text);
}

TRecognitionPlugin::TRecognitionPlugin(void* library) : fLibrary(library) {}

TRecognitionPlugin::~TRecognitionPlugin() { ::dlclose(fLibrary); }

std::shared_ptr<TRecognitionPlugin> TRecognitionPlugin::Load(const std::string& path) {
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  std::shared_ptr<TRecognitionPlugin> plugin(new TRecognitionPlugin(library));
  Bind(library, kPluginCreateOCR, plugin->fCreate);
  Bind(library, kPluginFreeOCR, plugin->fFree);
  Bind(library, kPluginSetLayout, plugin->fSetLayout);
  Bind(library, kPluginSetResolution, plugin->fSetResolution);
  Bind(library, kPluginRecognize, plugin->fRecognize);
  Bind(library, kPluginTextOf, plugin->fTextOf);
  Bind(library, kPluginFreeText, plugin->fFreeText);
  if (!plugin->fCreate || !plugin->fFree || !plugin->fSetLayout || !plugin->fSetResolution || !plugin->fRecognize ||
      !plugin->fTextOf || !plugin->fFreeText)
    return nullptr;
  return plugin;
}

std::shared_ptr<TOCRObject> TRecognitionPlugin::CreateOCR(const std::string& language, int reserved) {
  void* handle = fCreate(language.c_str(), reserved);
  if (!handle) return nullptr;
  return std::make_shared<TOCRObject>(shared_from_this(), handle);
}

}  // namespace pvx
