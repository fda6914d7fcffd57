// The entry points that the recognition plug-in library exports, bound by name when it is loaded.
#pragma once

extern "C" {

// An OCR object for a language code such as ":ENG"; null when the language's data is not installed.
using TPluginCreateOCR = void* (*)(const char* language, int reserved);
// Frees what the create entry gave.
using TPluginFreeOCR = void (*)(void* ocr);

}

namespace pvx {

inline constexpr const char* kPluginCreateOCR = "ievision_create_ocr";
inline constexpr const char* kPluginFreeOCR = "ievision_free_ocr";

}  // namespace pvx
