/*
 * Loads and saves the recordings list as plain lines of text, keeping row order in both
 * directions.
 */
#include "recorder/app/file_list.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace pvx::recorder {

std::vector<std::string> ReadFileList(const std::string& listFileName) {
  std::vector<std::string> fileNames;
  std::ifstream list(listFileName, std::ios::binary);
  for (std::string line; std::getline(list, line);) {
    // getline removes just the line feed, so the carriage return is dropped here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    fileNames.push_back(std::move(line));
  }
  return fileNames;
}

bool WriteFileList(const std::string& listFileName, const std::vector<std::string>& fileNames) {
  const std::string temp = listFileName + ".new";
  {
    std::ofstream list(temp, std::ios::binary | std::ios::trunc);
    for (const std::string& name : fileNames) list << name << "\r\n";
    // Flushing exposes write errors before the rename can replace the old list.
    if (!list.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temp, listFileName, error);
  return !error;
}

}  // namespace pvx::recorder
