#include "engine/core/cmap_parser.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

#include "engine/core/cmap_files.h"
#include "engine/core/predefined_cmaps.h"

namespace pvx {

namespace {

const TPVXByteArray kLineEnds = {'\n', '\r'};
const TPVXByteArray kWhiteSpace = {0, '\t', '\f', ' ', '\n', '\r'};
const TPVXByteArray kTokenEnds = {0, '\t', '\f', ' ', '\n', '\r', '%', '[', ']'};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsWhiteSpace(char c) { return c == 0 || c == '\t' || c == '\f' || c == ' ' || c == '\n' || c == '\r'; }

// The digits between the angle brackets of a hexadecimal string token, white space dropped; false for any
// other token.
bool HexDigits(std::string_view token, std::string& digits) {
  if (token.size() < 2 || token.front() != '<' || token.back() != '>') return false;
  digits.clear();
  for (char c : token.substr(1, token.size() - 2))
    if (!IsWhiteSpace(c)) digits.push_back(c);
  return true;
}

// A code token: 1 to 4 bytes of hexadecimal digits.
bool ParseCode(std::string_view token, std::uint32_t& code, std::int32_t& width) {
  std::string digits;
  if (!HexDigits(token, digits) || digits.empty() || digits.size() % 2 != 0 ||
      digits.size() > 2 * static_cast<std::size_t>(kMaxCMapKeyWidth))
    return false;
  code = 0;
  for (char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    code = code << 4 | static_cast<std::uint32_t>(digit);
  }
  width = static_cast<std::int32_t>(digits.size() / 2);
  return true;
}

// The value bytes of a destination token for a range of count codes. A hexadecimal string gives one byte per
// pair of digits (an odd last digit dropped, a pair that is not hexadecimal 0). A decimal number gives as few
// big-endian bytes (1, 2 or 4) as hold the value of the range's last code, so that the range can count up.
std::vector<std::uint8_t> DestinationBytes(std::string_view token, std::uint64_t count) {
  std::vector<std::uint8_t> bytes;
  std::string digits;
  if (HexDigits(token, digits)) {
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
      const int high = HexDigit(digits[i]);
      const int low = HexDigit(digits[i + 1]);
      bytes.push_back(high < 0 || low < 0 ? 0 : static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (token.empty() || error != std::errc() || end != token.data() + token.size()) return bytes;
  const std::uint64_t last = value + count - 1;
  const int size = last < 0x100 ? 1 : last < 0x10000 ? 2 : 4;
  for (int i = size - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return bytes;
}

// Adds one to a big-endian value; false when it overflows its bytes.
bool Increment(std::vector<std::uint8_t>& value) {
  for (auto byte = value.rbegin(); byte != value.rend(); ++byte)
    if (++*byte != 0) return true;
  return false;
}

// The entry count before a begin keyword: the previous token as an integer, 0 when it is none or negative.
std::int64_t EntryCount(std::string_view token) {
  std::int64_t count = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), count);
  return error == std::errc() && end == token.data() + token.size() && count > 0 ? count : 0;
}

}  // namespace

std::unique_ptr<TParvixCMap> TParvixCMapParser::Parse(TPVXBuffer& buffer) {
  fBuffer = &buffer;
  fMap = std::make_unique<TParvixCMap>();
  fPrevious.clear();
  fBaseName.clear();
  fBlock = TBlock::None;
  fRemaining = 0;
  fEntry.clear();
  fInArray = false;
  for (std::string token = NextToken(); !token.empty() && token != "endcmap"; token = NextToken()) {
    if (token.front() == '%') continue;  // a comment between the parts of an entry or before a count
    HandleToken(token);
    fPrevious = std::move(token);
  }
  if (!fBaseName.empty()) {
    // The file comes first: it carries the codespace ranges, which the built-in tables lack.
    if (const std::shared_ptr<const TParvixCMap> base = LoadCMapFile(fBaseName))
      fMap->AddMissing(*base);
    else if (const std::int32_t resource = PredefinedCMapResource(fBaseName))
      fMap->AddMissing(PredefinedCMap(resource));
  }
  fBuffer = nullptr;
  return std::move(fMap);
}

std::string TParvixCMapParser::NextToken() {
  TPVXBuffer& in = *fBuffer;
  const std::int64_t skip = in.FindFirstNotOf(kWhiteSpace);
  if (skip < 0) {
    in.SetPosition(in.Length());
    return {};
  }
  in.SetPosition(in.Position() + skip);
  const std::string first = in.ReadString(1);
  std::int64_t rest = 0;  // bytes after the first one that belong to the token
  switch (first[0]) {
    case '[':
    case ']':
      return first;
    case '%':
      rest = in.FindFirstOf(kLineEnds);
      break;
    case '<': {
      // "<<" runs through the first ">" and one byte more, which closes a dictionary without nested ones.
      const bool dictionary = in.FindByte('<') == 0;
      rest = in.FindByte('>');
      if (rest >= 0) rest += dictionary ? 2 : 1;
      break;
    }
    default:
      rest = in.FindFirstOf(kTokenEnds);
  }
  if (rest < 0) {  // a token that the data cuts short ends the program
    in.SetPosition(in.Length());
    return {};
  }
  return first + in.ReadString(
                     static_cast<std::int32_t>(std::min<std::int64_t>(rest, std::numeric_limits<std::int32_t>::max())));
}

void TParvixCMapParser::HandleToken(const std::string& token) {
  static constexpr std::pair<std::string_view, TBlock> kBeginKeywords[] = {
      {"begincodespacerange", TBlock::CodeSpaceRange},
      {"beginbfchar", TBlock::BFChar},
      {"beginbfrange", TBlock::BFRange},
      {"begincidchar", TBlock::CIDChar},
      {"begincidrange", TBlock::CIDRange}};
  static constexpr std::string_view kEndKeywords[] = {"endcodespacerange", "endbfchar", "endbfrange", "endcidchar",
                                                      "endcidrange"};
  if (token == "begincmap") {
    fBlock = TBlock::CMap;
    fRemaining = 0;
    return;
  }
  for (std::string_view keyword : kEndKeywords) {
    if (token != keyword) continue;
    if (fBlock != TBlock::None) fBlock = TBlock::CMap;
    fRemaining = 0;
    fInArray = false;
    return;
  }
  if (fBlock == TBlock::CMap) {
    for (const auto& [keyword, block] : kBeginKeywords) {
      if (token != keyword) continue;
      fBlock = block;
      fRemaining = EntryCount(fPrevious);
      fEntry.clear();
      fInArray = false;
      return;
    }
  }
  if (token == "usecmap") {
    if (!fPrevious.empty() && fPrevious.front() == '/') fBaseName = fPrevious.substr(1);
    return;
  }
  if (fPrevious == "/WMode") {
    fMap->SetWMode(EntryCount(token) == 1 ? 1 : 0);
    return;
  }
  if (fBlock != TBlock::None && fBlock != TBlock::CMap && fRemaining > 0) HandleEntryToken(token);
}

void TParvixCMapParser::HandleEntryToken(const std::string& token) {
  if (fInArray) {
    if (token == "]") {
      fInArray = false;
      --fRemaining;
    } else if (fArrayValid && fArrayCode <= fArrayHigh) {
      // Each item maps one code, of the width of the entry's codes.
      AddCodes(fArrayCode, fArrayCode, fArrayWidth, token);
      ++fArrayCode;
    }
    return;
  }
  fEntry.push_back(token);
  const bool ranged = fBlock == TBlock::BFRange || fBlock == TBlock::CIDRange;
  if (ranged && fEntry.size() == 3 && token == "[") {
    if (fBlock == TBlock::CIDRange) {
      fRemaining = 0;
    } else {
      std::uint32_t low = 0, high = 0;
      std::int32_t highWidth = 0;
      fArrayValid =
          ParseCode(fEntry[0], low, fArrayWidth) && ParseCode(fEntry[1], high, highWidth) && highWidth == fArrayWidth;
      fArrayCode = low;
      fArrayHigh = high;
      fInArray = true;
    }
    fEntry.clear();
    return;
  }
  if (fEntry.size() < (ranged ? 3u : 2u)) return;
  if (fBlock == TBlock::CodeSpaceRange) {
    std::uint32_t low = 0, high = 0;
    std::int32_t width = 0, highWidth = 0;
    if (ParseCode(fEntry[0], low, width) && ParseCode(fEntry[1], high, highWidth))
      fMap->AddCodeSpaceRange(low, high, width);
  } else {
    AddRange(fEntry[0], ranged ? fEntry[1] : fEntry[0], fEntry.back());
  }
  fEntry.clear();
  --fRemaining;
}

void TParvixCMapParser::AddRange(const std::string& low, const std::string& high, const std::string& destination) {
  std::uint32_t first = 0, last = 0;
  std::int32_t width = 0, lastWidth = 0;
  if (ParseCode(low, first, width) && ParseCode(high, last, lastWidth) && lastWidth == width)
    AddCodes(first, last, width, destination);
}

void TParvixCMapParser::AddCodes(std::uint64_t first, std::uint64_t last, std::int32_t width,
                                 const std::string& destination) {
  if (last < first) return;
  std::vector<std::uint8_t> value = DestinationBytes(destination, last - first + 1);
  if (value.empty() || value.size() > static_cast<std::size_t>(kMaxCMapValueSize)) return;
  // Destinations count up as integers; a range stops where its destination would overflow, or where the map
  // is full.
  for (std::uint64_t code = first; code <= last; ++code) {
    if (!fMap->AddMapping(width, static_cast<std::uint32_t>(code), value)) return;
    if (code < last && !Increment(value)) return;
  }
}

}  // namespace pvx
