// Whole-document rendering and page text through the engine interface, so that they can be timed against
// other PDF tools:
//   render FILE --pages RANGE OUT-PATTERN [--dpi N] [--format F] [--password P]
//       RenderPagesToFiles; F is png, bmp, jpg, gif, tif, wmf, emf, eps, html, emfplus or tiff1 (one-bit
//       Group 4), by default the pattern's extension; "%p" in the pattern stands for the page number.
//   text FILE [--pages RANGE] [--mode N] [--password P]
//       GetFilePageText of every page of the range, each page's text followed by a form feed.
//   save IN OUT --interface [--password P]
//       LoadFromFile and SaveToFile, as the workbench opens and saves a document.
// RANGE is N, A-B or A- (to the last page); the default range is every page. Exits 1 when the file cannot be
// read or the output not made, 2 on a usage error.
#include <cstdio>
#include <map>
#include <optional>

#include "engine/api/page_text_file.h"
#include "engine/api/parvix.h"
#include "engine/core/text_strings.h"
#include "engine/render/page_render.h"
#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

namespace {

struct TPageSpan {
  std::int32_t First = 1;
  std::int32_t Last = 0;  // 0: the last page of the document
};

std::optional<TPageSpan> ParseSpan(const std::string& text) {
  try {
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) {
      const std::int32_t page = std::stoi(text);
      return TPageSpan{page, page};
    }
    TPageSpan span{std::stoi(text.substr(0, dash)), 0};
    if (dash + 1 < text.size()) span.Last = std::stoi(text.substr(dash + 1));
    return span;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

int FormatOfName(const std::string& name, const std::string& pattern) {
  static const std::map<std::string, int> kNamed = {{"eps", kFormatEPS}, {"emfplus", kFormatEMFPlus},
                                                    {"tiff1", kFormatBilevelTIFF}, {"tiff", kFormatTIFF}};
  if (name.empty()) return FormatOfExtension(pattern);
  const auto named = kNamed.find(name);
  return named != kNamed.end() ? named->second : FormatOfExtension("." + name);
}

}  // namespace

int RenderPageRange(const TArgs& args) {
  std::optional<TPageSpan> span = args.size() >= 4 ? ParseSpan(args[2]) : std::nullopt;
  const int format = args.size() >= 4 ? FormatOfName(OptionValue(args, "--format"), args[3]) : -1;
  int dpi = 0;
  try {
    dpi = std::stoi(OptionValue(args, "--dpi", "72"));
  } catch (const std::exception&) {
    dpi = 0;
  }
  if (!span || format < 0 || dpi <= 0) {
    std::fprintf(stderr, "usage: pdfprobe render FILE --pages RANGE OUT-PATTERN [--dpi N] [--format F] "
                         "[--password P]\n");
    return 2;
  }
  TParvix parvix;
  if (!parvix.LoadFromFile(UTF8ToWide(args[0]), UTF8ToWide(OptionValue(args, "--password")))) {
    std::fprintf(stderr, "cannot load %s\n", args[0].c_str());
    return 1;
  }
  const std::int32_t last = span->Last > 0 ? span->Last : parvix.PageCount();
  if (!parvix.RenderPagesToFiles(dpi, span->First, last, format, UTF8ToWide(args[3]))) {
    std::fprintf(stderr, "cannot render: %s\n", parvix.RenderError().c_str());
    return 1;
  }
  if (!parvix.RenderError().empty()) std::fprintf(stderr, "render error: %s\n", parvix.RenderError().c_str());
  return 0;
}

int SaveThroughInterface(const TArgs& args) {
  if (args.size() < 2) return 2;
  TParvix parvix;
  if (!parvix.LoadFromFile(UTF8ToWide(args[0]), UTF8ToWide(OptionValue(args, "--password")))) {
    std::fprintf(stderr, "cannot load %s: error %d\n", args[0].c_str(), parvix.LastError());
    return 1;
  }
  if (!parvix.SaveToFile(UTF8ToWide(args[1]))) {
    std::fprintf(stderr, "cannot save %s: error %d: %s\n", args[1].c_str(), parvix.LastError(), parvix.SaveError().c_str());
    return 1;
  }
  return 0;
}

namespace {

// The page count as direct access finds it with the password (an encrypted file may keep its page tree in
// an encrypted object stream), for a range that runs to the last page; -1 when the file cannot be opened so.
std::int32_t DirectAccessPageCount(const std::string& path, const std::u16string& password) {
  try {
    TPageTextFile file(UTF8ToWide(path));
    return file.Open(password) == TPageTextFile::TOpenResult::Opened ? file.Document().PageCount() : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

int CommandText(const TArgs& args) {
  const std::optional<TPageSpan> span = ParseSpan(OptionValue(args, "--pages", "1-"));
  int mode = 0;
  try {
    mode = std::stoi(OptionValue(args, "--mode", "0"));
  } catch (const std::exception&) {
    mode = -1;
  }
  if (args.empty() || !span || mode < 0 || mode > 8) {
    std::fprintf(stderr, "usage: pdfprobe text FILE [--pages RANGE] [--mode 0..8] [--password P]\n");
    return 2;
  }
  const std::u16string file = UTF8ToWide(args[0]);
  const std::u16string password = UTF8ToWide(OptionValue(args, "--password"));
  std::int32_t last = span->Last > 0 ? span->Last : DirectAccessPageCount(args[0], password);
  // A file that cannot be opened: its first page is asked for, so that the error is the one the engine gives.
  if (last < 0) last = span->First;
  TParvix parvix;
  for (std::int32_t page = span->First; page <= last; ++page) {
    const std::string text = WideToUTF8(parvix.GetFilePageText(file, password, page, mode));
    if (parvix.LastError() != kParvixNoError) {
      std::fprintf(stderr, "cannot read page %d of %s: error %d\n", page, args[0].c_str(), parvix.LastError());
      return 1;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\f', stdout);
  }
  return 0;
}

const TProbeCommand kText("text", "text FILE [--pages RANGE] [--mode 0..8] [--password P]", CommandText);

}  // namespace

}  // namespace pvx::probe
