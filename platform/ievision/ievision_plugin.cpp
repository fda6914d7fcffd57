// The recognition plug-in library: OCR objects backed by Tesseract.
#include <tesseract/baseapi.h>

#include <cctype>
#include <memory>
#include <string>

#include "platform/imaging/recognition_plugin_abi.h"

namespace {

// ":ENG" names Tesseract's "eng".
std::string TesseractLanguage(const char* code) {
  std::string language = code[0] == ':' ? code + 1 : code;
  for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return language;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* ievision_create_ocr(const char* language, int) {
  if (!language) return nullptr;
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  if (api->Init(nullptr, TesseractLanguage(language).c_str()) != 0) return nullptr;
  return api.release();
}

extern "C" __attribute__((visibility("default"))) void ievision_free_ocr(void* ocr) {
  std::unique_ptr<tesseract::TessBaseAPI> api(static_cast<tesseract::TessBaseAPI*>(ocr));
  if (api) api->End();
}
