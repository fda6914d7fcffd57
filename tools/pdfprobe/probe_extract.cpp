// pdfprobe extract IN OUT --pages "RANGE" [--password P]: writes the listed pages of IN into OUT by direct
// access. Prints "done" or "error CODE" (the engine interface's last-error code).
#include <cstdio>

#include "engine/core/direct_access_files.h"
#include "engine/core/text_strings.h"
#include "platform/os/file_names.h"
#include "tools/pdfprobe/probe_commands.h"
#include "tools/pdfprobe/probe_results.h"

namespace pvx::probe {

namespace {

int CommandExtract(const TArgs& args) {
  if (args.size() < 4 || !HasOption(args, "--pages")) {
    std::fprintf(stderr, "usage: pdfprobe extract IN OUT --pages RANGE [--password P]\n");
    return 2;
  }
  return ReportResult(ExtractFilePages(PathToWide(args[0]), PathToWide(args[1]), OptionValue(args, "--pages"),
                                       UTF8ToWide(OptionValue(args, "--password"))));
}

const TProbeCommand kExtract("extract", "extract IN OUT --pages RANGE [--password P]", CommandExtract);

}  // namespace

}  // namespace pvx::probe
