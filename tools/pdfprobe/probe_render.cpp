// pdfprobe render FILE PAGE OUT [--dpi N] [--password P] [--box 1..5] [--cancellable]: renders one page through
// the page tree's stream entry point into a picture whose format follows OUT's extension (.png, .bmp, .jpg,
// .gif, .tif, .wmf, .emf, .html); --cancellable renders as recognition does, with a cancel flag (never raised),
// which draws long paintings piece by piece. A failure inside the page content is printed on stderr ("render error: ...")
// and the picture is still written. Exits 1 when the file cannot be read or the output not made, 2 on a
// usage error. The form with --pages after FILE renders a page range through the engine interface
// (probe_interface.cpp).
#include <atomic>
#include <cstdio>
#include <map>

#include "engine/core/pdf_document.h"
#include "engine/render/page_render.h"
#include "platform/os/file_stream.h"
#include "tools/pdfprobe/document_loader.h"
#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

int FormatOfExtension(const std::string& name) {
  static const std::map<std::string, int> kFormats = {
      {".png", kFormatPNG}, {".bmp", kFormatBMP}, {".jpg", kFormatJPEG}, {".gif", kFormatGIF},
      {".tif", kFormatTIFF}, {".wmf", kFormatWMF}, {".emf", kFormatEMF}, {".html", kFormatHTML}};
  const std::size_t dot = name.rfind('.');
  const auto found = dot == std::string::npos ? kFormats.end() : kFormats.find(name.substr(dot));
  return found == kFormats.end() ? -1 : found->second;
}

namespace {

int CommandRender(const TArgs& args) {
  if (args.size() >= 2 && args[1] == "--pages") return RenderPageRange(args);
  const int format = args.size() >= 3 ? FormatOfExtension(args[2]) : -1;
  int page = 0;
  double dpi = 0;
  try {
    if (args.size() >= 3) page = std::stoi(args[1]);
    dpi = std::stod(OptionValue(args, "--dpi", "72"));
  } catch (const std::exception&) {
    page = 0;
  }
  if (format < 0 || page < 1 || !(dpi > 0)) {
    std::fprintf(stderr, "usage: pdfprobe render FILE PAGE OUT.{png,bmp,jpg,gif,tif,wmf,emf,html} [--dpi N] "
                         "[--password P] [--box 1..5] [--cancellable]\n");
    return 2;
  }
  TPDFDocument document;
  if (const int load = LoadDocument(args[0], args, document); load != TPDFDocument::kLoaded) {
    if (load >= 0) std::fprintf(stderr, "cannot load %s\n", args[0].c_str());
    return 1;
  }
  if (page > document.PageCount()) {
    std::fprintf(stderr, "no page %d\n", page);
    return 1;
  }
  TPVXOCGStateList states;
  document.GetOCGStates(states);
  // The picture goes straight into the file, as the range form writes its pages, not through a copy in memory
  // as large as the picture; the file replaces OUT only once the whole picture is in it.
  TAtomicFileWriter file(args[2]);
  file.GuardReplace = false;
  if (!file.IsOpen()) {
    std::fprintf(stderr, "cannot write %s\n", args[2].c_str());
    return 1;
  }
  std::string errorText;
  const std::atomic<bool> neverCancelled{false};
  try {
    RenderPageToStream(document.PageTree(), page, format, dpi, 90, DefaultGDIPlusSettings(), file.Stream(), errorText,
                       std::stoi(OptionValue(args, "--box", "2")), states,
                       HasOption(args, "--cancellable") ? &neverCancelled : nullptr);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "cannot render: %s\n", failure.what());
    return 1;
  }
  if (!errorText.empty()) std::fprintf(stderr, "render error: %s\n", errorText.c_str());
  if (file.Stream().Size() == 0 || !file.Commit()) {
    std::fprintf(stderr, "cannot write %s\n", args[2].c_str());
    return 1;
  }
  return 0;
}

const TProbeCommand kRender("render",
                             "render FILE PAGE OUT [--dpi N] [--password P] [--box 1..5] [--cancellable] | "
                             "render FILE --pages RANGE OUT-PATTERN [--dpi N] [--format F] [--password P]",
                             CommandRender);

}  // namespace

}  // namespace pvx::probe
