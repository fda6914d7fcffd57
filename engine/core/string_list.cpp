#include "engine/core/string_list.h"

#include <algorithm>
#include <cstddef>

namespace pvx {

namespace {

unsigned char FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

}  // namespace

std::int32_t TParvixStringList::AddObject(std::string_view text, TObject* object) {
  std::int32_t index = Count();
  if (fSorted && Find(text, index)) return index;
  fItems.insert(fItems.begin() + index, TParvixStringItem{std::string(text), object});
  return index;
}

void TParvixStringList::AddStrings(const TParvixStringList& other) {
  if (&other == this) {
    const TParvixStringList copy = other;
    AddStrings(copy);
    return;
  }
  for (const TParvixStringItem& item : other.fItems) AddObject(item.FString, item.FObject);
}

void TParvixStringList::InsertObject(std::int32_t index, std::string_view text, TObject* object) {
  if (index < 0 || index > Count()) return;
  fItems.insert(fItems.begin() + index, TParvixStringItem{std::string(text), object});
}

void TParvixStringList::Delete(std::int32_t index) {
  if (index < 0 || index >= Count()) return;
  fItems.erase(fItems.begin() + index);
}

void TParvixStringList::Clear() {
  fItems.clear();
  fItems.shrink_to_fit();
}

const std::string& TParvixStringList::Get(std::int32_t index) const {
  static const std::string kEmpty;
  return index >= 0 && index < Count() ? fItems[static_cast<std::size_t>(index)].FString : kEmpty;
}

TObject* TParvixStringList::GetObject(std::int32_t index) const {
  return index >= 0 && index < Count() ? fItems[static_cast<std::size_t>(index)].FObject : nullptr;
}

void TParvixStringList::Put(std::int32_t index, std::string_view text) {
  if (index >= 0 && index < Count()) fItems[static_cast<std::size_t>(index)].FString = text;
}

void TParvixStringList::PutObject(std::int32_t index, TObject* object) {
  if (index >= 0 && index < Count()) fItems[static_cast<std::size_t>(index)].FObject = object;
}

std::int32_t TParvixStringList::IndexOf(std::string_view text) const {
  if (fSorted) {
    std::int32_t index = 0;
    return Find(text, index) ? index : -1;
  }
  for (std::int32_t i = 0; i < Count(); ++i)
    if (CompareStrings(fItems[static_cast<std::size_t>(i)].FString, text) == 0) return i;
  return -1;
}

std::int32_t TParvixStringList::IndexOfObject(const TObject* object) const {
  for (std::int32_t i = 0; i < Count(); ++i)
    if (fItems[static_cast<std::size_t>(i)].FObject == object) return i;
  return -1;
}

std::int32_t TParvixStringList::IndexOfName(std::string_view name) const {
  for (std::int32_t i = 0; i < Count(); ++i) {
    const std::string_view item = fItems[static_cast<std::size_t>(i)].FString;
    const std::size_t equals = item.find('=');
    if (equals != std::string_view::npos && CompareStrings(item.substr(0, equals), name) == 0) return i;
  }
  return -1;
}

std::string TParvixStringList::GetValue(std::string_view name) const {
  const std::int32_t index = IndexOfName(name);
  if (index < 0) return {};
  // An equal name has the byte length of the part before "=": the value starts right after it.
  return fItems[static_cast<std::size_t>(index)].FString.substr(name.size() + 1);
}

bool TParvixStringList::Find(std::string_view text, std::int32_t& index) const {
  bool found = false;
  std::int32_t low = 0;
  std::int32_t high = Count() - 1;
  while (low <= high) {
    const std::int32_t mid = low + (high - low) / 2;
    const int order = CompareStrings(fItems[static_cast<std::size_t>(mid)].FString, text);
    if (order < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (order == 0) {
        found = true;
        low = mid;
      }
    }
  }
  index = low;
  return found;
}

int TParvixStringList::CompareStrings(std::string_view a, std::string_view b) const {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (!fCaseSensitive) {
      ca = FoldAscii(ca);
      cb = FoldAscii(cb);
    }
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

void TParvixStringList::Sort() {
  std::sort(fItems.begin(), fItems.end(), [this](const TParvixStringItem& a, const TParvixStringItem& b) {
    return CompareStrings(a.FString, b.FString) < 0;
  });
}

void TParvixStringList::SetSorted(bool sorted) {
  if (sorted == fSorted) return;
  if (sorted) Sort();
  fSorted = sorted;
}

void TParvixStringList::SaveToStream(TStream& stream) const { stream.WriteString(GetText()); }

std::string TParvixStringList::GetText() const {
  std::string text;
  for (const TParvixStringItem& item : fItems) {
    text += item.FString;
    text += "\r\n";
  }
  return text;
}

void TParvixStringList::SetText(std::string_view text) {
  Clear();
  const std::size_t end = std::min(text.find('\0'), text.size());
  if (end == 0) {
    fItems.push_back({});
    return;
  }
  std::size_t position = 0;
  while (position < end) {
    const std::size_t lineEnd = std::min(text.find_first_of("\r\n", position), end);
    fItems.push_back({std::string(text.substr(position, lineEnd - position)), nullptr});
    position = lineEnd;
    if (position < end && text[position] == '\r') ++position;
    if (position < end && text[position] == '\n') ++position;
  }
}

}  // namespace pvx
