// The recognition plug-in library: OCR objects backed by Tesseract. Each recognition runs in a worker
// process beside the library (ievision_recognizer), which a cancel ends at once.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <tesseract/baseapi.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ievision/recognizer_protocol.h"
#include "platform/imaging/recognition_plugin_abi.h"

#define PLUGIN_ENTRY extern "C" __attribute__((visibility("default")))

extern char** environ;

namespace {

constexpr int kStatusFailed = 1;
constexpr int kStatusBadArgument = 2;
// How often a running recognition looks at its cancel flag, in milliseconds.
constexpr int kCancelPoll = 10;

// ":ENG" names Tesseract's "eng".
std::string TesseractLanguage(const char* code) {
  std::string language = code[0] == ':' ? code + 1 : code;
  for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return language;
}

struct TOCR {
  std::string Language;
  int Layout = tesseract::PSM_AUTO;
  int Dpi = 0;
};

TOCR& OCR(void* ocr) { return *static_cast<TOCR*>(ocr); }

// The worker beside this library (the real file, when the library was reached through a link); empty when
// it is missing. Found once: the library keeps the name it was first loaded by, whose link may go later.
std::string RecognizerPath() {
  static const std::string worker = [] {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&TesseractLanguage), &info) == 0 || !info.dli_fname) return std::string();
    std::error_code error;
    const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
    if (error) return std::string();
    return (library.parent_path() / pvx::kRecognizerName).string();
  }();
  return !worker.empty() && ::access(worker.c_str(), X_OK) == 0 ? worker : std::string();
}

// One run of the worker: the picture goes in, the text comes out, over one socket.
class TRecognizerRun {
public:
  ~TRecognizerRun() {
    if (fSocket >= 0) ::close(fSocket);
    if (fChild > 0) {
      ::kill(fChild, SIGKILL);
      Reap();
    }
  }

  bool Start(const std::string& worker, const TOCR& ocr) {
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string layout = std::to_string(ocr.Layout);
    const std::string dpi = std::to_string(ocr.Dpi);
    std::vector<char*> argv{const_cast<char*>(worker.c_str()), const_cast<char*>(ocr.Language.c_str()),
                            const_cast<char*>(layout.c_str()), const_cast<char*>(dpi.c_str()), nullptr};
    const int spawned = ::posix_spawn(&fChild, worker.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(sockets[1]);
    fSocket = sockets[0];
    if (spawned != 0) {
      fChild = 0;
      return false;
    }
    return ::fcntl(fSocket, F_SETFL, ::fcntl(fSocket, F_GETFL) | O_NONBLOCK) == 0;
  }

  // Hands over the input, piece by piece, and collects the output until the worker ends; false, the worker
  // ended, once *cancel turns true.
  bool Exchange(const std::vector<std::string_view>& input, std::string& output, const std::atomic<bool>* cancel) {
    std::size_t piece = 0, sent = 0;
    char buffer[65536];
    for (;;) {
      if (cancel && *cancel) return false;
      const bool sending = piece < input.size();
      pollfd watch{fSocket, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
      if (::poll(&watch, 1, kCancelPoll) < 0 && errno != EINTR) return true;
      if (sending && (watch.revents & POLLOUT)) {
        const std::string_view rest = input[piece].substr(sent);
        const ssize_t put = ::send(fSocket, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (put > 0) {
          sent += static_cast<std::size_t>(put);
        } else if (errno != EAGAIN && errno != EINTR) {
          piece = input.size();  // the worker is gone: read what it said
        }
        if (piece < input.size() && sent == input[piece].size()) {
          ++piece;
          sent = 0;
        }
        if (piece == input.size()) ::shutdown(fSocket, SHUT_WR);
      }
      if (watch.revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t got = ::recv(fSocket, buffer, sizeof buffer, 0);
        if (got > 0) output.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || (errno != EAGAIN && errno != EINTR)) return true;
      }
    }
  }

  // The worker's exit status once it has ended; -1 when it did not end normally.
  int Finish() {
    ::close(fSocket);
    fSocket = -1;
    const int status = Reap();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

private:
  int Reap() {
    int status = 0;
    while (::waitpid(fChild, &status, 0) < 0 && errno == EINTR) {
    }
    fChild = 0;
    return status;
  }

  pid_t fChild = 0;
  int fSocket = -1;
};

struct TText {
  std::string Utf8;
};

}  // namespace

PLUGIN_ENTRY void* ievision_create_ocr(const char* language, int) {
  if (!language || RecognizerPath().empty()) return nullptr;
  // The language's data must load here as it will in the worker.
  const std::string code = TesseractLanguage(language);
  tesseract::TessBaseAPI api;
  if (api.Init(nullptr, code.c_str()) != 0) return nullptr;
  api.End();
  return new TOCR{code};
}

PLUGIN_ENTRY void ievision_free_ocr(void* ocr) { delete static_cast<TOCR*>(ocr); }

PLUGIN_ENTRY int ievision_ocr_set_layout(void* ocr, int layout, int) {
  if (!ocr) return kStatusBadArgument;
  // 0 is the automatic segmentation; other values are Tesseract's own page segmentation modes.
  const int mode = layout == 0 ? tesseract::PSM_AUTO : layout;
  if (mode < 0 || mode >= tesseract::PSM_COUNT) return kStatusBadArgument;
  OCR(ocr).Layout = mode;
  return 0;
}

PLUGIN_ENTRY int ievision_ocr_set_resolution(void* ocr, int dpi, int) {
  if (!ocr || dpi < 0) return kStatusBadArgument;
  // 0 lets Tesseract estimate the resolution from the image.
  OCR(ocr).Dpi = dpi;
  return 0;
}

PLUGIN_ENTRY int ievision_ocr_recognize(void* ocr, const unsigned char* pixels, int width, int height,
                                        int bytesPerLine, int left, int top, int rectWidth, int rectHeight, int,
                                        const std::atomic<bool>* cancel, void** text) {
  if (!ocr || !pixels || !text || width <= 0 || height <= 0 || bytesPerLine < width * 3 || left < 0 || top < 0 ||
      rectWidth <= 0 || rectHeight <= 0 || left > width - rectWidth || top > height - rectHeight)
    return kStatusBadArgument;
  // Tesseract reads a rectangle of a larger image poorly (it thresholds the whole image first), so the
  // rectangle is handed over as an image of its own, its rows sent from where they lie.
  const std::size_t rowLength = static_cast<std::size_t>(rectWidth) * 3;
  const pvx::TRecognizerPicture header{static_cast<std::uint32_t>(rectWidth), static_cast<std::uint32_t>(rectHeight)};
  std::vector<std::string_view> input{{reinterpret_cast<const char*>(&header), sizeof header}};
  for (int y = 0; y < rectHeight; ++y)
    input.emplace_back(reinterpret_cast<const char*>(pixels) + std::size_t(top + y) * bytesPerLine + std::size_t(left) * 3,
                       rowLength);
  const std::string worker = RecognizerPath();
  TRecognizerRun run;
  if (worker.empty() || !run.Start(worker, OCR(ocr))) return kStatusFailed;
  std::string found;
  if (!run.Exchange(input, found, cancel)) return pvx::kPluginStatusCancelled;
  const int status = run.Finish();
  if (cancel && *cancel) return pvx::kPluginStatusCancelled;
  if (status == pvx::kRecognizerBadInput) return kStatusBadArgument;
  if (status != pvx::kRecognizerDone) return kStatusFailed;
  *text = new TText{std::move(found)};
  return 0;
}

PLUGIN_ENTRY const char* ievision_text_of(void* text) {
  return text ? static_cast<TText*>(text)->Utf8.c_str() : nullptr;
}

PLUGIN_ENTRY void ievision_free_text(void* text) { delete static_cast<TText*>(text); }
