// The recognition plug-in: a library loaded by name at run time that makes OCR objects. A missing library,
// a library without the entry points or missing language data all count as a missing plug-in.
#pragma once

#include <memory>
#include <string>

namespace pvx {

class TRecognitionPlugin;

// One OCR object of the plug-in; keeps the library loaded while it lives.
class TOCRObject {
public:
  TOCRObject(std::shared_ptr<TRecognitionPlugin> plugin, void* handle);
  ~TOCRObject();
  TOCRObject(const TOCRObject&) = delete;
  TOCRObject& operator=(const TOCRObject&) = delete;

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
  explicit TRecognitionPlugin(void* library);

  void* fLibrary;
  void* (*fCreate)(const char*, int) = nullptr;
  void (*fFree)(void*) = nullptr;
};

}  // namespace pvx
