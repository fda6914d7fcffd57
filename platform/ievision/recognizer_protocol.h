// What the recognition plug-in and its worker process say to each other. The worker is started as
// "ievision_recognizer LANGUAGE LAYOUT DPI" with a socket as its standard input and output; it reads the
// picture (the header below, then the rows, three bytes a pixel: red, green, blue, without padding), writes
// the text it found, UTF-8, and ends with one of the exit statuses below.
#pragma once

#include <cstdint>

namespace pvx {

inline constexpr const char* kRecognizerName = "ievision_recognizer";

struct TRecognizerPicture {
  std::uint32_t Width;
  std::uint32_t Height;
};

inline constexpr int kRecognizerDone = 0;
inline constexpr int kRecognizerFailed = 1;
inline constexpr int kRecognizerBadInput = 2;
inline constexpr int kRecognizerNoLanguage = 4;

}  // namespace pvx
