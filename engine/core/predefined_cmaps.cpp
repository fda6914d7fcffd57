#include "engine/core/predefined_cmaps.h"

#include <map>
#include <mutex>

#include "engine/core/flate.h"
#include "engine/core/program_resources.h"

namespace pvx {

namespace {

// Under these names a code is its own CID.
bool IsIdentityName(std::string_view cmapName) {
  return cmapName == "Identity-H" || cmapName == "Identity-V" || cmapName == "UniJIS-UCS2-H";
}

}  // namespace

std::unique_ptr<TParvixCMap> LoadPredefinedCMap(std::int32_t resourceId) {
  auto map = std::make_unique<TParvixCMap>();
  const std::string data = FlateDecompressText(ProgramResource(resourceId));
  if (!data.empty()) {
    TByteViewStream stream(data);
    map->LoadFromStream(stream);
  }
  return map;
}

const TParvixCMap& PredefinedCMap(std::int32_t resourceId) {
  static std::mutex mutex;
  static std::map<std::int32_t, std::unique_ptr<TParvixCMap>> maps;
  const std::lock_guard lock(mutex);
  std::unique_ptr<TParvixCMap>& map = maps[resourceId];
  if (!map) map = LoadPredefinedCMap(resourceId);
  return *map;
}

std::int32_t PredefinedCMapResource(std::string_view cmapName) {
  if (cmapName == "90msp-RKSJ-H") return kResource90mspRKSJH;
  if (cmapName == "90ms-RKSJ-H") return kResource90msRKSJH;
  return 0;
}

std::u16string PredefinedCodeToUnicode(std::string_view cmapName, std::string_view ordering, std::uint32_t code) {
  std::uint32_t cid = code;
  if (!IsIdentityName(cmapName)) {
    const std::int32_t resource = PredefinedCMapResource(cmapName);
    if (resource == 0) return {};
    cid = PredefinedCMap(resource).LookupCID(0, code);
  }
  if (ordering.substr(0, 13) == "Adobe-Japan1-") return PredefinedCMap(kResourceJapan1ToUnicode).LookupText(2, cid);
  if (ordering.substr(0, 15) == "Adobe-Identity-") return std::u16string(1, static_cast<char16_t>(code));
  return {};
}

bool PredefinedSplitCodes(std::string_view cmapName, std::string_view data, TParvixCodeList& codes) {
  const auto byte = [data](std::size_t at) { return static_cast<std::uint8_t>(data[at]); };
  if (IsIdentityName(cmapName)) {
    codes.clear();
    for (std::size_t at = 0; at + 1 < data.size(); at += 2)
      codes.push_back(static_cast<std::uint16_t>(byte(at) << 8 | byte(at + 1)));
    return true;
  }
  const std::int32_t resource = PredefinedCMapResource(cmapName);
  if (resource == 0) return false;
  const TParvixCMap& map = PredefinedCMap(resource);
  codes.clear();
  std::size_t at = 0;
  std::int32_t width = 1;
  while (at < data.size()) {
    const bool pair = width == 2 && at + 1 < data.size();
    const std::uint16_t code = pair ? static_cast<std::uint16_t>(byte(at) << 8 | byte(at + 1)) : byte(at);
    if (map.HasCode(width, code)) {
      codes.push_back(code);
      at += static_cast<std::size_t>(width);
      width = 1;
    } else if (width == 1) {
      width = 2;
    } else {
      // Two bytes that form no code are dropped; what follows may again be a one-byte code.
      at += 2;
      width = 1;
    }
  }
  return true;
}

}  // namespace pvx
