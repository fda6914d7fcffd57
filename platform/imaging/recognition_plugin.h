// The recognition plug-in: a library loaded by name at run time that makes OCR objects. A missing library,
// a library without the entry points or missing language data all count as a missing plug-in.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/imaging/ie_bitmap.h"
#include "platform/imaging/recognition_plugin_abi.h"

namespace pvx {

class TRecognitionPlugin;

// A failing status of a plug-in call.
class EOCRError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A recognition stopped by its caller.
class EOCRCancelled : public EOCRError {
public:
  EOCRCancelled() : EOCRError("the recognition was cancelled") {}
};

// A rectangle of an image in pixels.
struct TOCRRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// The text that one recognition found.
class TOCRText {
public:
  TOCRText(std::shared_ptr<TRecognitionPlugin> plugin, void* handle);
  ~TOCRText();
  TOCRText(const TOCRText&) = delete;
  TOCRText& operator=(const TOCRText&) = delete;

  std::u16string Text() const;

private:
  std::shared_ptr<TRecognitionPlugin> fPlugin;
  void* fHandle;
};

// One OCR object of the plug-in; keeps the library loaded while it lives. Each call throws EOCRError when
// the plug-in answers a failing status.
class TOCRObject {
public:
  TOCRObject(std::shared_ptr<TRecognitionPlugin> plugin, void* handle);
  ~TOCRObject();
  TOCRObject(const TOCRObject&) = delete;
  TOCRObject& operator=(const TOCRObject&) = delete;

  void SetLayout(std::int32_t layout, std::int32_t reserved);
  void SetResolution(std::int32_t dpi, std::int32_t reserved);
  // The text inside the rectangle of the bitmap, which must lie within it. Throws EOCRCancelled soon after
  // *cancel (when given) turns true.
  std::unique_ptr<TOCRText> Recognize(const TIEBitmap& bitmap, const TOCRRect& rect, std::int32_t reserved,
                                      const std::atomic<bool>* cancel = nullptr);
  // The same over rows of three bytes a pixel (red, green, blue), bytesPerLine apart.
  std::unique_ptr<TOCRText> Recognize(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                      std::int64_t bytesPerLine, const TOCRRect& rect, std::int32_t reserved,
                                      const std::atomic<bool>* cancel = nullptr);

private:
  std::shared_ptr<TRecognitionPlugin> fPlugin;
  void* fHandle;
};

class TRecognitionPlugin : public std::enable_shared_from_this<TRecognitionPlugin> {
public:
  // The library at path; null when it cannot be loaded or lacks the entry points.
  static std::shared_ptr<TRecognitionPlugin> Load(const std::string& path);
  ~TRecognitionPlugin();
  TRecognitionPlugin(const TRecognitionPlugin&) = delete;
  TRecognitionPlugin& operator=(const TRecognitionPlugin&) = delete;

  // An OCR object for a language code (":ENG"); null when the plug-in cannot make one.
  std::shared_ptr<TOCRObject> CreateOCR(const std::string& language, int reserved);

private:
  friend class TOCRObject;
  friend class TOCRText;
  explicit TRecognitionPlugin(void* library);

  void* fLibrary;
  void* (*fCreate)(const char*, int) = nullptr;
  void (*fFree)(void*) = nullptr;
  int (*fSetLayout)(void*, int, int) = nullptr;
  int (*fSetResolution)(void*, int, int) = nullptr;
  TPluginRecognize fRecognize = nullptr;
  const char* (*fTextOf)(void*) = nullptr;
  void (*fFreeText)(void*) = nullptr;
};

}  // namespace pvx
