#include "engine/core/cmap_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "engine/core/cmap_parser.h"
#include "engine/core/predefined_cmaps.h"
#include "engine/core/program_resources.h"

namespace pvx {

namespace {

constexpr std::string_view kDefaultCMapFolder = "/usr/share/poppler/cMap";
// The published CMaps use usecmap at most twice in a row; deeper chains are circles or hostile.
constexpr int kMaxUseCMapDepth = 8;
// The largest published CMap file is a few hundred kilobytes.
constexpr std::uintmax_t kMaxCMapFileSize = 16u << 20;

bool IsPlainName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos && name != "." && name != ".." &&
         name.find('\0') == std::string_view::npos;
}

bool IsFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

std::string ReadWholeFile(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kMaxCMapFileSize) return {};
  std::ifstream file(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!file.read(text.data(), static_cast<std::streamsize>(size))) return {};
  return text;
}

}  // namespace

std::vector<std::string> CMapSearchPath() {
  std::vector<std::string> folders;
  const char* value = std::getenv("PVX_CMAP_PATH");
  if (!value) return {std::string(kDefaultCMapFolder)};
  std::string_view rest(value);
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    if (!folder.empty()) folders.emplace_back(folder);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return folders;
}

std::string FindCMapFile(std::string_view name) {
  if (!IsPlainName(name)) return {};
  for (const std::string& folder : CMapSearchPath()) {
    const std::filesystem::path base(folder);
    if (IsFile(base / name)) return (base / name).string();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(base, error), end; !error && entry != end; entry.increment(error)) {
      const std::filesystem::path candidate = entry->path() / name;
      if (IsFile(candidate)) return candidate.string();
    }
  }
  return {};
}

std::shared_ptr<const TParvixCMap> LoadCMapFile(std::string_view name) {
  // Recursive: parsing a file loads the files its usecmap names under the same lock.
  static std::recursive_mutex mutex;
  static std::map<std::string, std::shared_ptr<const TParvixCMap>, std::less<>> maps;
  static int depth = 0;
  const std::lock_guard lock(mutex);
  if (const auto found = maps.find(name); found != maps.end()) return found->second;
  if (depth >= kMaxUseCMapDepth) return nullptr;
  // Entered before parsing, so that a file that names itself finds no map.
  const auto entry = maps.emplace(std::string(name), nullptr).first;
  const std::string path = FindCMapFile(name);
  std::string text = path.empty() ? std::string() : ReadWholeFile(path);
  if (text.empty()) {
    // Names come from documents: only those of files on the search path are remembered, so that the cache
    // holds no more than the installed files however many documents a process reads. A file installed
    // later is found then.
    maps.erase(entry);
    return nullptr;
  }
  ++depth;
  TPVXBuffer buffer;
  buffer.SetString(text);
  std::shared_ptr<const TParvixCMap> map = TParvixCMapParser().Parse(buffer);
  --depth;
  maps[std::string(name)] = map;
  return map;
}

std::u16string CollectionCIDToUnicode(std::string_view collection, std::uint16_t cid) {
  if (collection.starts_with("Adobe-Japan1-")) return PredefinedCMap(kResourceJapan1ToUnicode).LookupText(2, cid);
  // "Registry-Ordering-Supplement": the UCS2 map serves every supplement.
  const std::size_t last = collection.rfind('-');
  if (last == std::string_view::npos || last == 0) return {};
  const std::shared_ptr<const TParvixCMap> map = LoadCMapFile(std::string(collection.substr(0, last)) + "-UCS2");
  return map ? map->LookupText(2, cid) : std::u16string();
}

}  // namespace pvx
