// The recognition plug-in library: OCR objects backed by Tesseract.
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/recognition_plugin_abi.h"

#define PLUGIN_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kStatusFailed = 1;
constexpr int kStatusBadArgument = 2;

// ":ENG" names Tesseract's "eng".
std::string TesseractLanguage(const char* code) {
  std::string language = code[0] == ':' ? code + 1 : code;
  for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return language;
}

tesseract::TessBaseAPI& Api(void* ocr) { return *static_cast<tesseract::TessBaseAPI*>(ocr); }

// Tesseract's OpenMP threads spin while they wait for each other: on a busy machine one page took many
// minutes instead of seconds. The runtime reads OMP_THREAD_LIMIT only once, while the program's libraries are
// set up (Qt's own dependencies load it before main), so the limit is set here instead, for the thread that
// recognises: its parallel regions run on that thread alone and never oversubscribe the machine.
void RecogniseOnThisThreadOnly() { omp_set_max_active_levels(0); }

// Tesseract asks between words whether to go on.
bool Cancelled(void* flag, int) { return static_cast<const std::atomic<bool>*>(flag)->load(); }

struct TText {
  std::unique_ptr<char[]> Utf8;
};

}  // namespace

PLUGIN_ENTRY void* ievision_create_ocr(const char* language, int) {
  if (!language) return nullptr;
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  if (api->Init(nullptr, TesseractLanguage(language).c_str()) != 0) return nullptr;
  return api.release();
}

PLUGIN_ENTRY void ievision_free_ocr(void* ocr) {
  std::unique_ptr<tesseract::TessBaseAPI> api(static_cast<tesseract::TessBaseAPI*>(ocr));
  if (api) api->End();
}

PLUGIN_ENTRY int ievision_ocr_set_layout(void* ocr, int layout, int) {
  if (!ocr) return kStatusBadArgument;
  // 0 is the automatic segmentation; other values are Tesseract's own page segmentation modes.
  const auto mode = layout == 0 ? tesseract::PSM_AUTO : static_cast<tesseract::PageSegMode>(layout);
  if (mode < 0 || mode >= tesseract::PSM_COUNT) return kStatusBadArgument;
  Api(ocr).SetPageSegMode(mode);
  return 0;
}

PLUGIN_ENTRY int ievision_ocr_set_resolution(void* ocr, int dpi, int) {
  if (!ocr || dpi < 0) return kStatusBadArgument;
  // 0 lets Tesseract estimate the resolution from the image.
  return Api(ocr).SetVariable("user_defined_dpi", std::to_string(dpi).c_str()) ? 0 : kStatusFailed;
}

PLUGIN_ENTRY int ievision_ocr_recognize(void* ocr, const unsigned char* pixels, int width, int height,
                                        int bytesPerLine, int left, int top, int rectWidth, int rectHeight, int,
                                        const std::atomic<bool>* cancel, void** text) {
  if (!ocr || !pixels || !text || width <= 0 || height <= 0 || bytesPerLine < width * 3 || left < 0 || top < 0 ||
      rectWidth <= 0 || rectHeight <= 0 || left > width - rectWidth || top > height - rectHeight)
    return kStatusBadArgument;
  tesseract::TessBaseAPI& api = Api(ocr);
  // Tesseract reads a rectangle of a larger image poorly (it thresholds the whole image first), so the
  // rectangle is handed over as an image of its own.
  const std::size_t rowLength = static_cast<std::size_t>(rectWidth) * 3;
  std::vector<unsigned char> area(rowLength * static_cast<std::size_t>(rectHeight));
  for (int y = 0; y < rectHeight; ++y)
    std::memcpy(area.data() + y * rowLength, pixels + std::size_t(top + y) * bytesPerLine + std::size_t(left) * 3,
                rowLength);
  api.SetImage(area.data(), rectWidth, rectHeight, 3, static_cast<int>(rowLength));
  RecogniseOnThisThreadOnly();
  tesseract::ETEXT_DESC monitor;
  if (cancel) {
    monitor.cancel = Cancelled;
    monitor.cancel_this = const_cast<std::atomic<bool>*>(cancel);
  }
  const bool recognised = api.Recognize(&monitor) == 0;
  std::unique_ptr<char[]> found(recognised ? api.GetUTF8Text() : nullptr);
  api.Clear();
  if (cancel && *cancel) return pvx::kPluginStatusCancelled;
  if (!found) return kStatusFailed;
  *text = new TText{std::move(found)};
  return 0;
}

PLUGIN_ENTRY const char* ievision_text_of(void* text) { return text ? static_cast<TText*>(text)->Utf8.get() : nullptr; }

PLUGIN_ENTRY void ievision_free_text(void* text) { delete static_cast<TText*>(text); }
