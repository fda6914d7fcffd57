// The subcommands of pdfprobe, the test-support program that acceptance tests and benchmarks drive.
// Each command lives in its own file and registers itself with a static TProbeCommand.
#pragma once

#include <string>
#include <vector>

namespace pvx::probe {

using TArgs = std::vector<std::string>;
// Gets the arguments after the command's name; returns the process exit code.
using TCommandFunction = int (*)(const TArgs& args);

struct TProbeCommand {
  TProbeCommand(const char* name, const char* usage, TCommandFunction run);
};

// Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// The value after option name ("--password") in args, or fallback when it is absent.
std::string OptionValue(const TArgs& args, const std::string& name, const std::string& fallback = "");
bool HasOption(const TArgs& args, const std::string& name);

// The picture format code of a file name's extension (".png", ".bmp", ...), -1 for an unknown one.
int FormatOfExtension(const std::string& name);
// render FILE --pages RANGE OUT-PATTERN ...: a page range through the engine interface (probe_interface.cpp).
int RenderPageRange(const TArgs& args);
// save IN OUT --interface: loading and saving through the engine interface (probe_interface.cpp).
int SaveThroughInterface(const TArgs& args);

}  // namespace pvx::probe
