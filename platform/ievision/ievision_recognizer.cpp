// The recognition plug-in's worker process: recognises one picture with Tesseract (see
// recognizer_protocol.h). Recognition runs in a process of its own so that a cancelled one ends at once, by
// ending the process: Tesseract's page layout analysis does not look at its cancel callback and can run for
// seconds.
#include <omp.h>
#include <tesseract/baseapi.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/ievision/recognizer_protocol.h"

namespace {

bool ReadAll(void* data, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(data);
  while (size > 0) {
    const ssize_t got = ::read(STDIN_FILENO, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(STDOUT_FILENO, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace pvx;
  if (argc != 4) return kRecognizerBadInput;
  // Tesseract's OpenMP threads spin while they wait for each other: on a busy machine one page took many
  // minutes instead of seconds. Recognition runs on this one thread.
  omp_set_max_active_levels(0);
  TRecognizerPicture picture{};
  if (!ReadAll(&picture, sizeof picture)) return kRecognizerBadInput;
  constexpr std::uint64_t kMostPixels = std::uint64_t{1} << 28;
  if (picture.Width == 0 || picture.Height == 0 || std::uint64_t{picture.Width} * picture.Height > kMostPixels)
    return kRecognizerBadInput;
  const std::size_t rowLength = std::size_t{picture.Width} * 3;
  std::vector<unsigned char> pixels(rowLength * picture.Height);
  if (!ReadAll(pixels.data(), pixels.size())) return kRecognizerBadInput;

  tesseract::TessBaseAPI api;
  if (api.Init(nullptr, argv[1]) != 0) return kRecognizerNoLanguage;
  api.SetPageSegMode(static_cast<tesseract::PageSegMode>(std::atoi(argv[2])));
  if (!api.SetVariable("user_defined_dpi", argv[3])) return kRecognizerBadInput;
  api.SetImage(pixels.data(), static_cast<int>(picture.Width), static_cast<int>(picture.Height), 3,
               static_cast<int>(rowLength));
  if (api.Recognize(nullptr) != 0) return kRecognizerFailed;
  const std::unique_ptr<char[]> text(api.GetUTF8Text());
  if (!text) return kRecognizerFailed;
  return WriteAll(text.get(), std::char_traits<char>::length(text.get())) ? kRecognizerDone : kRecognizerFailed;
}
