#include "engine/core/ascii_filters.h"

#include <array>
#include <cstdint>

namespace pvx {

namespace {

constexpr std::uint64_t kMaxGroupValue = 0xFFFFFFFFu;
constexpr std::size_t kLineLength = 70;

// The value of five base-85 digits; a value that does not fit 32 bits is taken as zero.
std::uint32_t GroupValue(std::string_view digits) {
  std::uint64_t value = 0;
  for (const char c : digits) value = value * 85 + static_cast<std::uint64_t>(static_cast<unsigned char>(c) - '!');
  return value > kMaxGroupValue ? 0 : static_cast<std::uint32_t>(value);
}

void AppendBigEndian(std::string& bytes, std::uint32_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>(value >> (24 - 8 * i)));
}

// Appends the group of count bytes (1 to 4, zero padded) as count + 1 characters, "z" for four zero bytes.
void AppendGroup(std::string& line, const unsigned char* group, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | (i < count ? group[i] : 0u);
  if (count == 4 && value == 0) {
    line.push_back('z');
    return;
  }
  std::array<char, 5> digits{};
  for (std::size_t i = digits.size(); i-- > 0;) {
    digits[i] = static_cast<char>('!' + value % 85);
    value /= 85;
  }
  line.append(digits.data(), count + 1);
}

void FlushLongLine(std::string& line, TStream& target) {
  if (line.size() <= kLineLength) return;
  line += "\r\n";
  target.WriteString(line);
  line.clear();
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string ASCII85DecodeText(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (const char c : text) {
    if (c == 'z')
      kept.append(5, '!');
    else if ((c >= '!' && c <= 'u') || c == '~')
      kept.push_back(c);
  }
  std::string_view digits = kept;
  if (!digits.ends_with("~>")) return {};
  digits.remove_suffix(2);
  if (digits.starts_with("<~")) digits.remove_prefix(2);

  std::string bytes;
  bytes.reserve(digits.size() / 5 * 4 + 4);
  while (digits.size() >= 5) {
    AppendBigEndian(bytes, GroupValue(digits.substr(0, 5)), 4);
    digits.remove_prefix(5);
  }
  if (digits.size() >= 2) {
    std::string group(digits);
    group.resize(5, 'u');
    AppendBigEndian(bytes, GroupValue(group), digits.size() - 1);
  }
  return bytes;
}

void ASCII85EncodeStream(TStream& source, TStream& target) {
  source.SetPosition(0);
  std::string line;
  std::array<unsigned char, 65536> buffer{};
  std::size_t held = 0;
  for (;;) {
    const std::int64_t read =
        source.Read(buffer.data() + held, static_cast<std::int64_t>(buffer.size() - held));
    if (read <= 0) break;
    held += static_cast<std::size_t>(read);
    const std::size_t whole = held / 4 * 4;
    for (std::size_t i = 0; i < whole; i += 4) {
      AppendGroup(line, buffer.data() + i, 4);
      FlushLongLine(line, target);
    }
    for (std::size_t i = whole; i < held; ++i) buffer[i - whole] = buffer[i];
    held -= whole;
  }
  if (held > 0) {
    AppendGroup(line, buffer.data(), held);
    FlushLongLine(line, target);
  }
  line += "~>";
  target.WriteString(line);
}

std::string ASCII85EncodeText(std::string_view bytes) {
  TMemoryStream source{std::string(bytes)};
  TMemoryStream target;
  ASCII85EncodeStream(source, target);
  return target.TakeData();
}

std::string ASCIIHexDecodeText(std::string_view text) {
  if (text.size() < 2 || text.front() != '<' || text.back() != '>') return {};
  std::string digits;
  for (const char c : text.substr(1, text.size() - 2))
    if (IsAsciiAlnum(c)) digits.push_back(AsciiUpper(c));
  if (digits.size() % 2 != 0) digits.push_back('0');
  std::string bytes;
  bytes.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = HexDigitValue(digits[i]);
    const int low = HexDigitValue(digits[i + 1]);
    bytes.push_back(high < 0 || low < 0 ? '\0' : static_cast<char>(high * 16 + low));
  }
  return bytes;
}

}  // namespace pvx
