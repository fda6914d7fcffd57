// libFuzzer target: the recorder's recordings list file, read into rows as the list loads it at start (each
// listed file that exists gets its date, size and duration, and the texts its row shows) and saved back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_input_file.h"
#include "platform/audio/audio_information_server.h"
#include "recorder/app/file_item.h"
#include "recorder/app/file_list.h"
#include "recorder/app/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string list = [] {
    pvx::fuzz::UsePrivateHome();
    return pvx::recorder::GetListFileName();
  }();
  pvx::fuzz::WriteInput(list, data, size);
  pvx::TAudioInformation2 information;
  std::vector<std::string> rows;
  for (const std::string& fileName : pvx::recorder::ReadFileList(list)) {
    const std::unique_ptr<pvx::recorder::TFileItem> item = pvx::recorder::MakeFileItem(fileName, information);
    if (!item) continue;
    pvx::recorder::FileDateText(item->FileDate);
    pvx::recorder::FileSizeText(item->Size);
    rows.push_back(item->FileName);
  }
  pvx::recorder::WriteFileList(list, rows);
  return 0;
}
