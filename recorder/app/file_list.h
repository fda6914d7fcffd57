// The recordings list file, kept next to the settings file: one full path a line, in row order, each line
// ended by carriage return and line feed, no header. It is read once at start and rewritten whole.
#pragma once

#include <string>
#include <vector>

namespace pvx::recorder {

// The paths of the list file, in order; none when there is no file. A line feed alone also ends a line.
std::vector<std::string> ReadFileList(const std::string& listFileName);
// Writes the paths beside the list file and renames the new file over it, so a failed write keeps the
// previous list. False when the list could not be written.
bool WriteFileList(const std::string& listFileName, const std::vector<std::string>& fileNames);

}  // namespace pvx::recorder
