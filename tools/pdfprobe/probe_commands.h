// The subcommands of pdfprobe, the test-support program that acceptance tests and benchmarks drive.
#pragma once

#include <string>
#include <vector>

namespace pvx::probe {

using TArgs = std::vector<std::string>;

// Each command gets the arguments after its name and returns the process exit code.
int CommandParse(const TArgs& args);

// Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace pvx::probe
