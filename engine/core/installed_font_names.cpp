#include <map>
#include <memory>
#include <mutex>

#include "engine/core/font_encodings.h"
#include "engine/core/text_routines.h"

namespace pvx {

const TParvixStringList& InstalledFontNames(std::int32_t charset) {
  static std::mutex mutex;
  static std::map<std::int32_t, std::unique_ptr<TParvixStringList>> cache;
  const std::lock_guard lock(mutex);
  std::unique_ptr<TParvixStringList>& names = cache[charset];
  if (!names) {
    names = std::make_unique<TParvixStringList>();
    for (const std::string& face : EnumerateFontFaces(charset))
      if (names->Count() == 0 || CompareIgnoreCase(names->Get(names->Count() - 1), face) != 0) names->Add(face);
    names->SetSorted(true);
  }
  return *names;
}

}  // namespace pvx
