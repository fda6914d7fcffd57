// pdfprobe split IN PREFIX --every N: the split of the workbench's "Split after every" by direct access,
// N pages a file into PREFIX-FIRST-LAST.pdf, the page count read by direct access too. Prints "done" or
// "error CODE" of the first part that failed (the engine interface's last-error code).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_files.h"
#include "engine/core/direct_access_info.h"
#include "engine/core/wide_file_stream.h"
#include "platform/os/file_names.h"
#include "tools/pdfprobe/probe_commands.h"
#include "tools/pdfprobe/probe_results.h"

namespace pvx::probe {

namespace {

// The pages of the file, 0 when it is not one that direct access reads.
std::int32_t FilePageCount(const std::string& path) {
  try {
    const auto stream = OpenWideFileStream(PathToWide(path), 0x20);
    TSmartPDFReader reader(*stream);
    if (reader.Status() != TSmartPDFReader::kLoaded) return 0;
    TSmartPDFInfo info(reader, u"");
    TSmartPDFDocument document(reader);
    document.SetInformation(&info);
    return document.PageCount();
  } catch (const std::exception&) {
    return 0;
  }
}

int CommandSplit(const TArgs& args) {
  const int every = args.size() == 4 ? std::atoi(OptionValue(args, "--every").c_str()) : 0;
  if (every < 1) {
    std::fprintf(stderr, "usage: pdfprobe split IN PREFIX --every N\n");
    return 2;
  }
  const std::int32_t pages = FilePageCount(args[0]);
  if (pages < 1) return ReportResult(kNotReadableByDirectAccess);
  for (std::int32_t first = 1; first <= pages; first += every) {
    const std::string range = std::to_string(first) + "-" + std::to_string(std::min(first + every - 1, pages));
    const int result = ExtractFilePages(PathToWide(args[0]), PathToWide(args[1] + "-" + range + ".pdf"), range, u"");
    if (result != kDirectAccessDone) return ReportResult(result);
  }
  return ReportResult(kDirectAccessDone);
}

const TProbeCommand kSplit("split", "split IN PREFIX --every N", CommandSplit);

}  // namespace

}  // namespace pvx::probe
