// The entry points that the recognition plug-in library exports, bound by name when it is loaded. Calls
// that can fail answer a status, 0 for success.
#pragma once

#include <atomic>

extern "C" {

// An OCR object for a language code such as ":ENG"; null when the language's data is not installed.
using TPluginCreateOCR = void* (*)(const char* language, int reserved);
// Frees what the create entry gave.
using TPluginFreeOCR = void (*)(void* ocr);
// How the page is divided into blocks and lines: 0 finds the layout by itself.
using TPluginSetLayout = int (*)(void* ocr, int layout, int reserved);
// The resolution of the images in dots per inch: 0 lets the engine estimate it.
using TPluginSetResolution = int (*)(void* ocr, int dpi, int reserved);
// Recognises the rectangle of an image of rows of three bytes a pixel (red, green, blue), bytesPerLine
// apart; on success *text is a new text object. Recognition stops soon after *cancel (when given) turns
// true, and answers kPluginStatusCancelled.
using TPluginRecognize = int (*)(void* ocr, const unsigned char* pixels, int width, int height, int bytesPerLine,
                                 int left, int top, int rectWidth, int rectHeight, int reserved,
                                 const std::atomic<bool>* cancel, void** text);
// The text object's text, UTF-8, valid while the object lives.
using TPluginTextOf = const char* (*)(void* text);
using TPluginFreeText = void (*)(void* text);

}

namespace pvx {

inline constexpr int kPluginStatusCancelled = 3;

inline constexpr const char* kPluginCreateOCR = "ievision_create_ocr";
inline constexpr const char* kPluginFreeOCR = "ievision_free_ocr";
inline constexpr const char* kPluginSetLayout = "ievision_ocr_set_layout";
inline constexpr const char* kPluginSetResolution = "ievision_ocr_set_resolution";
inline constexpr const char* kPluginRecognize = "ievision_ocr_recognize";
inline constexpr const char* kPluginTextOf = "ievision_text_of";
inline constexpr const char* kPluginFreeText = "ievision_free_text";

}  // namespace pvx
