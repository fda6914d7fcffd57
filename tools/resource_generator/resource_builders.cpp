#include "tools/resource_generator/resource_builders.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace pvx::generator {

namespace {

// Limits of the predefined-CMap layout that the engine enforces when it reads one.
constexpr std::size_t kMaxSectionEntries = 65535;
constexpr std::size_t kMaxValueSize = 64;

void AppendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t ParseHex(std::string_view digits, std::string_view what) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (digits.empty() || digits.size() > 8 || error != std::errc() || end != digits.data() + digits.size())
    throw std::runtime_error("not a hexadecimal number in " + std::string(what) + ": " + std::string(digits));
  return value;
}

std::uint32_t ParseDecimal(std::string_view digits, std::string_view what) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    throw std::runtime_error("not a number in " + std::string(what) + ": " + std::string(digits));
  return value;
}

// Entries of one section of a predefined CMap, keyed by code.
struct TSection {
  std::uint32_t KeyWidth = 0;
  std::uint32_t ValueSize = 0;
  std::map<std::uint32_t, std::string> Entries;
};

// The layout the engine loads: section count, then per section key width, value size, entry count, the key
// deltas and the values, all little-endian.
std::string WriteSections(const std::vector<TSection>& sections) {
  std::string out;
  AppendLittleEndian(out, static_cast<std::uint32_t>(sections.size()), 4);
  for (const TSection& section : sections) {
    if (section.Entries.size() > kMaxSectionEntries || section.ValueSize > kMaxValueSize)
      throw std::runtime_error("a CMap section exceeds what the engine reads");
    AppendLittleEndian(out, section.KeyWidth, 4);
    AppendLittleEndian(out, section.ValueSize, 4);
    AppendLittleEndian(out, static_cast<std::uint32_t>(section.Entries.size()), 4);
    std::uint32_t previous = 0;
    const int deltaBytes = section.KeyWidth <= 2 ? static_cast<int>(section.KeyWidth) : 4;
    for (const auto& [key, value] : section.Entries) {
      AppendLittleEndian(out, key - previous, deltaBytes);
      previous = key;
    }
    for (const auto& [key, value] : section.Entries) {
      if (value.size() != section.ValueSize) throw std::runtime_error("a CMap value of the wrong size");
      out += value;
    }
  }
  return out;
}

std::string BigEndian16(std::uint32_t value) {
  return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

// Whitespace-separated tokens of a PostScript CMap program, comments dropped.
std::vector<std::string> CMapTokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    line = line.substr(0, line.find('%'));
    std::istringstream words(line);
    std::string word;
    while (words >> word) tokens.push_back(word);
  }
  return tokens;
}

// The code of a "<hex>" token and its width in bytes.
std::pair<std::uint32_t, std::uint32_t> CodeToken(const std::string& token) {
  if (token.size() < 4 || token.front() != '<' || token.back() != '>' || token.size() % 2 != 0)
    throw std::runtime_error("not a code in the CMap: " + token);
  const std::string_view digits(token.data() + 1, token.size() - 2);
  return {ParseHex(digits, "a CMap code"), static_cast<std::uint32_t>(digits.size() / 2)};
}

}  // namespace

std::string BuildGlyphList(const std::string& aglText) {
  // The list holds single values; Ghostscript keeps the names that stand for a sequence of characters as
  // comments, and those names count too, with their first value.
  std::map<std::string, std::uint16_t> names;
  std::istringstream lines(aglText);
  std::string line;
  bool inList = false;
  while (std::getline(lines, line)) {
    if (line.rfind("/AdobeGlyphList mark", 0) == 0) {
      inList = true;
      continue;
    }
    if (!inList) continue;
    if (line.rfind(".dicttomark", 0) == 0) break;
    std::string_view rest(line);
    if (rest.rfind("% ", 0) == 0) rest.remove_prefix(2);
    if (rest.empty() || rest.front() != '/') continue;
    const std::size_t space = rest.find(' ');
    if (space == std::string_view::npos || rest.substr(space + 1, 3) != "16#")
      throw std::runtime_error("unexpected glyph list line: " + line);
    const std::string name(rest.substr(1, space - 1));
    std::string_view value = rest.substr(space + 4);
    value = value.substr(0, value.find(' '));
    const std::uint32_t unicode = ParseHex(value, "the glyph list");
    if (unicode > 0xFFFF || name.empty() || name.size() > 255)
      throw std::runtime_error("glyph list entry out of range: " + line);
    if (!names.emplace(name, static_cast<std::uint16_t>(unicode)).second)
      throw std::runtime_error("glyph name listed twice: " + name);
  }
  if (names.empty()) throw std::runtime_error("no glyph list found in gs_agl.ps");

  constexpr int kFirst = 'A';
  constexpr int kLast = 'z';
  std::string entries;
  std::vector<std::uint32_t> starts(kLast - kFirst + 1, 0);
  const std::uint32_t headerSize = static_cast<std::uint32_t>(starts.size()) * 3;
  for (const auto& [name, unicode] : names) {  // std::map orders the names bytewise
    const int first = static_cast<unsigned char>(name.front());
    if (first < kFirst || first > kLast) throw std::runtime_error("glyph name outside A..z: " + name);
    std::uint32_t& start = starts[static_cast<std::size_t>(first - kFirst)];
    if (start == 0) start = headerSize + static_cast<std::uint32_t>(entries.size()) + 1;
    entries.push_back(static_cast<char>(name.size()));
    entries += name;
    AppendLittleEndian(entries, unicode, 2);
  }
  std::string out;
  for (std::uint32_t start : starts) AppendLittleEndian(out, start, 3);
  return out + entries;
}

std::string BuildCodeToCIDMap(const std::string& cmapText) {
  const std::vector<std::string> tokens = CMapTokens(cmapText);
  std::map<std::uint32_t, TSection> byWidth;
  auto add = [&byWidth](std::uint32_t code, std::uint32_t width, std::uint32_t cid) {
    if (width < 1 || width > 2 || cid > 0xFFFF) throw std::runtime_error("CMap entry out of range");
    TSection& section = byWidth[width];
    section.KeyWidth = width;
    section.ValueSize = 2;
    section.Entries[code] = BigEndian16(cid);
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] == "usecmap") throw std::runtime_error("the CMap uses another CMap, which is not supported");
    const bool range = tokens[i] == "begincidrange";
    if (!range && tokens[i] != "begincidchar") continue;
    const std::string end = range ? "endcidrange" : "endcidchar";
    const std::size_t itemTokens = range ? 3 : 2;
    for (++i; i < tokens.size() && tokens[i] != end; i += itemTokens) {
      if (i + itemTokens > tokens.size()) throw std::runtime_error("truncated CMap block");
      const auto [low, width] = CodeToken(tokens[i]);
      const auto [high, highWidth] = range ? CodeToken(tokens[i + 1]) : std::pair(low, width);
      const std::uint32_t cid = ParseDecimal(tokens[i + itemTokens - 1], "a CID");
      if (highWidth != width || high < low) throw std::runtime_error("malformed CMap range " + tokens[i]);
      for (std::uint32_t code = low; code <= high; ++code) add(code, width, cid + (code - low));
    }
    if (i >= tokens.size()) throw std::runtime_error("CMap block without " + end);
  }
  if (byWidth.empty()) throw std::runtime_error("the CMap maps no codes");
  std::vector<TSection> sections;
  for (auto& [width, section] : byWidth) sections.push_back(std::move(section));
  return WriteSections(sections);
}

std::string BuildCIDToUnicodeMap(const std::string& tableText) {
  TSection single{2, 2, {}};
  TSection pair{2, 4, {}};
  std::istringstream lines(tableText);
  std::string line;
  std::uint32_t cid = 0;
  for (; std::getline(lines, line); ++cid) {
    if (cid > 0xFFFF) throw std::runtime_error("CID-to-Unicode table longer than 65536 lines");
    std::uint32_t unicode = ParseHex(line, "the CID-to-Unicode table");
    if (cid == 0) unicode = 0xFFFD;
    if (unicode == 0) continue;  // poppler writes 0 for a CID without a character
    if (unicode <= 0xFFFF) {
      single.Entries[cid] = BigEndian16(unicode);
    } else if (unicode <= 0x10FFFF) {
      const std::uint32_t offset = unicode - 0x10000;
      pair.Entries[cid] = BigEndian16(0xD800 + (offset >> 10)) + BigEndian16(0xDC00 + (offset & 0x3FF));
    } else {
      throw std::runtime_error("not a Unicode value in the CID-to-Unicode table: " + line);
    }
  }
  if (single.Entries.empty()) throw std::runtime_error("empty CID-to-Unicode table");
  return WriteSections({single, pair});
}

}  // namespace pvx::generator
