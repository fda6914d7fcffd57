// pdfprobe merge OUT IN1 IN2: writes IN1 followed by IN2 into OUT by direct access, with the form fields
// and outlines of both. Prints "done" or "error CODE" (the engine interface's last-error code).
#include <cstdio>

#include "engine/core/direct_access_files.h"
#include "platform/os/file_names.h"
#include "tools/pdfprobe/probe_commands.h"
#include "tools/pdfprobe/probe_results.h"

namespace pvx::probe {

namespace {

int CommandMerge(const TArgs& args) {
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: pdfprobe merge OUT IN1 IN2\n");
    return 2;
  }
  return ReportResult(MergeTwoFiles(PathToWide(args[1]), PathToWide(args[2]), PathToWide(args[0])));
}

const TProbeCommand kMerge("merge", "merge OUT IN1 IN2", CommandMerge);

}  // namespace

}  // namespace pvx::probe
