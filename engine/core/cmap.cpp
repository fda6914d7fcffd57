#include "engine/core/cmap.h"

#include <algorithm>
#include <numeric>

namespace pvx {

namespace {

// Bounds of one section of the predefined-CMap layout.
constexpr std::uint32_t kMaxStoredEntries = 65535;

bool ReadLittleEndian(TStream& stream, int bytes, std::uint32_t& value) {
  std::uint8_t buffer[4] = {};
  if (stream.Read(buffer, bytes) != bytes) return false;
  value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | buffer[i];
  return true;
}

}  // namespace

std::uint32_t TParvixCMapSection::Key(std::int32_t index) const {
  EnsureSorted();
  return fKeys[static_cast<std::size_t>(index)];
}

std::span<const std::uint8_t> TParvixCMapSection::Value(std::int32_t index) const {
  EnsureSorted();
  return std::span<const std::uint8_t>(fValues).subspan(static_cast<std::size_t>(index) * fValueSize, fValueSize);
}

std::int32_t TParvixCMapSection::IndexOf(std::uint32_t code) const {
  EnsureSorted();
  const auto found = std::lower_bound(fKeys.begin(), fKeys.end(), code);
  return found != fKeys.end() && *found == code ? static_cast<std::int32_t>(found - fKeys.begin()) : -1;
}

void TParvixCMapSection::Add(std::uint32_t code, std::span<const std::uint8_t> value) {
  if (!fKeys.empty() && code < fKeys.back()) fSorted = false;
  fKeys.push_back(code);
  fValues.insert(fValues.end(), value.begin(), value.end());
}

void TParvixCMapSection::EnsureSorted() const {
  if (fSorted) return;
  std::vector<std::size_t> order(fKeys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return fKeys[a] < fKeys[b]; });
  std::vector<std::uint32_t> keys;
  std::vector<std::uint8_t> values;
  keys.reserve(fKeys.size());
  values.reserve(fValues.size());
  const std::size_t size = static_cast<std::size_t>(fValueSize);
  for (std::size_t from : order) {
    keys.push_back(fKeys[from]);
    values.insert(values.end(), fValues.begin() + static_cast<std::ptrdiff_t>(from * size),
                  fValues.begin() + static_cast<std::ptrdiff_t>((from + 1) * size));
  }
  fKeys = std::move(keys);
  fValues = std::move(values);
  fSorted = true;
}

TParvixCMapSection& TParvixCMap::SectionFor(std::int32_t keyWidth, std::int32_t valueSize) {
  for (const auto& section : fSections)
    if (section->KeyWidth() == keyWidth && section->ValueSize() == valueSize) return *section;
  fSections.push_back(std::make_unique<TParvixCMapSection>(keyWidth, valueSize));
  return *fSections.back();
}

bool TParvixCMap::AddMapping(std::int32_t keyWidth, std::uint32_t code, std::span<const std::uint8_t> value) {
  if (fEntryCount >= kMaxCMapEntries || keyWidth < 1 || keyWidth > kMaxCMapKeyWidth || value.empty() ||
      value.size() > static_cast<std::size_t>(kMaxCMapValueSize))
    return false;
  SectionFor(keyWidth, static_cast<std::int32_t>(value.size())).Add(code, value);
  ++fEntryCount;
  return true;
}

void TParvixCMap::AddCodeSpaceRange(std::uint32_t low, std::uint32_t high, std::int32_t bytes) {
  fCodeSpaceRanges.push_back({low, high, bytes});
}

void TParvixCMap::Clear() {
  fSections.clear();
  fCodeSpaceRanges.clear();
  fEntryCount = 0;
}

std::u16string TParvixCMap::LookupText(std::int32_t keyWidth, std::uint32_t code) const {
  for (const auto& section : fSections) {
    if (section->KeyWidth() != keyWidth) continue;
    const std::int32_t index = section->IndexOf(code);
    if (index < 0) continue;
    const std::span<const std::uint8_t> value = section->Value(index);
    if (value.size() == 1) return std::u16string(1, static_cast<char16_t>(value[0]));
    std::u16string text;
    for (std::size_t i = 0; i < value.size(); i += 2) {
      const std::uint8_t low = i + 1 < value.size() ? value[i + 1] : 0;
      text.push_back(static_cast<char16_t>(value[i] << 8 | low));
    }
    return text;
  }
  return {};
}

std::uint16_t TParvixCMap::LookupCID(std::int32_t keyWidth, std::uint32_t code) const {
  for (const auto& section : fSections) {
    if (keyWidth != 0 && section->KeyWidth() != keyWidth) continue;
    const std::int32_t index = section->IndexOf(code);
    if (index < 0) continue;
    const std::span<const std::uint8_t> value = section->Value(index);
    if (value.size() == 1) return value[0];
    if (value.size() == 2) return static_cast<std::uint16_t>(value[0] << 8 | value[1]);
    return 0;
  }
  return 0;
}

bool TParvixCMap::HasCode(std::int32_t keyWidth, std::uint32_t code) const {
  return std::any_of(fSections.begin(), fSections.end(), [keyWidth, code](const auto& section) {
    return section->KeyWidth() == keyWidth && section->IndexOf(code) >= 0;
  });
}

void TParvixCMap::LoadFromStream(TStream& stream) {
  Clear();
  std::uint32_t sectionCount = 0;
  if (!ReadLittleEndian(stream, 4, sectionCount)) return;
  for (std::uint32_t s = 0; s < sectionCount; ++s) {
    std::uint32_t keyWidth = 0, valueSize = 0, count = 0;
    if (!ReadLittleEndian(stream, 4, keyWidth) || !ReadLittleEndian(stream, 4, valueSize) ||
        !ReadLittleEndian(stream, 4, count))
      return;
    if (keyWidth < 1 || keyWidth > static_cast<std::uint32_t>(kMaxCMapKeyWidth) || valueSize < 1 ||
        valueSize > static_cast<std::uint32_t>(kMaxCMapValueSize) || count > kMaxStoredEntries ||
        fEntryCount + count > kMaxCMapEntries)
      return;
    const int deltaBytes = keyWidth <= 2 ? static_cast<int>(keyWidth) : 4;
    std::vector<std::uint32_t> keys(count);
    std::uint32_t key = 0;
    for (std::uint32_t& entry : keys) {
      std::uint32_t delta = 0;
      if (!ReadLittleEndian(stream, deltaBytes, delta)) return;
      key += delta;
      entry = key;
    }
    const std::string values = stream.ReadString(static_cast<std::int64_t>(count) * valueSize);
    if (values.size() != static_cast<std::size_t>(count) * valueSize) return;
    fSections.push_back(std::make_unique<TParvixCMapSection>(static_cast<std::int32_t>(keyWidth),
                                                             static_cast<std::int32_t>(valueSize)));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(values.data());
    for (std::uint32_t i = 0; i < count; ++i)
      fSections.back()->Add(keys[i], std::span<const std::uint8_t>(bytes + std::size_t{i} * valueSize, valueSize));
    fEntryCount += count;
  }
}

void TParvixCMap::SplitCodes(std::string_view data, TParvixCodeList& codes, std::vector<std::int32_t>* widths) const {
  codes.clear();
  if (widths) widths->clear();
  const auto byte = [data](std::size_t at) { return static_cast<std::uint8_t>(data[at]); };
  if (fCodeSpaceRanges.empty()) {
    for (std::size_t at = 0; at + 1 < data.size(); at += 2)
      codes.push_back(static_cast<std::uint16_t>(byte(at) << 8 | byte(at + 1)));
    if (widths) widths->assign(codes.size(), 2);
    return;
  }
  std::int32_t shortest = kMaxCMapKeyWidth;
  for (const TParvixCodeSpaceRange& range : fCodeSpaceRanges)
    if (range.Bytes >= 1) shortest = std::min(shortest, range.Bytes);
  // A range holds a code when every byte lies between the bytes of its bounds at the same place.
  const auto holds = [](const TParvixCodeSpaceRange& range, std::uint32_t code, std::int32_t bytes) {
    if (range.Bytes != bytes) return false;
    for (std::int32_t i = 0; i < bytes; ++i) {
      const std::uint32_t shift = 8 * static_cast<std::uint32_t>(i);
      const std::uint32_t b = code >> shift & 0xFF;
      if (b < (range.Low >> shift & 0xFF) || b > (range.High >> shift & 0xFF)) return false;
    }
    return true;
  };
  std::size_t at = 0;
  while (at < data.size()) {
    std::int32_t width = 0;
    std::uint32_t code = 0;
    for (std::int32_t bytes = 1; bytes <= kMaxCMapKeyWidth && at + static_cast<std::size_t>(bytes) <= data.size();
         ++bytes) {
      code = code << 8 | byte(at + static_cast<std::size_t>(bytes) - 1);
      if (std::any_of(fCodeSpaceRanges.begin(), fCodeSpaceRanges.end(),
                      [&](const TParvixCodeSpaceRange& range) { return holds(range, code, bytes); })) {
        width = bytes;
        break;
      }
    }
    if (width == 0) {
      width = static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(shortest), data.size() - at));
      code = 0;
      for (std::int32_t i = 0; i < width; ++i) code = code << 8 | byte(at + static_cast<std::size_t>(i));
    }
    codes.push_back(code);
    if (widths) widths->push_back(width);
    at += static_cast<std::size_t>(width);
  }
}

void TParvixCMap::AddMissing(const TParvixCMap& base) {
  struct TMissing {
    std::int32_t KeyWidth;
    std::uint32_t Code;
    std::span<const std::uint8_t> Value;
  };
  // Collected first: adding while asking would put the sections back in order after every addition.
  std::vector<TMissing> missing;
  for (const auto& section : base.fSections)
    for (std::int32_t i = 0; i < section->Count(); ++i)
      if (!HasCode(section->KeyWidth(), section->Key(i)))
        missing.push_back({section->KeyWidth(), section->Key(i), section->Value(i)});
  for (const TMissing& entry : missing)
    if (!AddMapping(entry.KeyWidth, entry.Code, entry.Value)) break;
  fCodeSpaceRanges.insert(fCodeSpaceRanges.end(), base.fCodeSpaceRanges.begin(), base.fCodeSpaceRanges.end());
}

}  // namespace pvx
