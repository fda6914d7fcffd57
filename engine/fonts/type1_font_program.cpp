// The Type 1 font program reader of TPDFType1Decoder: the three parts of a FontFile stream, the clear-text
// dictionary rewritten into PDF syntax, and the enciphered private part with its Subrs and CharStrings.
#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "engine/core/pdf_numbers.h"
#include "engine/fonts/font_matrix.h"
#include "engine/fonts/type1_cff_outliner.h"

namespace pvx {

namespace {

constexpr std::uint16_t kEexecKey = 55665;
constexpr std::uint16_t kEexecLeadBytes = 4;
// Enough for the smallest FontMatrix values (1/16384 units per em and below).
constexpr std::int32_t kExponentDecimals = 12;

bool IsWhiteSpace(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

bool IsDelimiter(unsigned char c) {
  return c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
         c == '}';
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool PassesTest(std::string_view token, std::string_view current, std::string_view shortName,
                std::string_view classicName) {
  const std::string slashShort = "/" + std::string(shortName);
  const std::string slashClassic = "/" + std::string(classicName);
  return token == shortName || token == slashShort || token == classicName || token == slashClassic ||
         token == "/ps:" + std::string(classicName) || (!current.empty() && token == current);
}

bool IsRDToken(std::string_view token, std::string_view current) { return PassesTest(token, current, "-|", "RD"); }

bool IsNDToken(std::string_view token, std::string_view current) { return PassesTest(token, current, "|-", "ND"); }

bool IsHexDigit(unsigned char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The three parts of a program stored as PFB segments (a 0x80 byte, the kind: 1 text, 2 binary, 3 end, and a
// four-byte little-endian length), which some producers embed as they found it: the text before the first
// binary segment, the binary segments, the text after them. Nothing when the data is not of that form.
std::optional<std::array<std::string, 3>> PFBParts(std::string_view data) {
  std::array<std::string, 3> parts;
  std::size_t part = 0;
  std::size_t at = 0;
  while (at + 6 <= data.size() && static_cast<unsigned char>(data[at]) == 0x80) {
    const auto kind = static_cast<unsigned char>(data[at + 1]);
    if (kind == 3) break;
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i) length = length * 256 + static_cast<unsigned char>(data[at + 2 + i]);
    const std::string_view segment = data.substr(at + 6, length);
    if (kind == 2) part = 1;
    else if (part == 1) part = 2;
    parts[part] += segment;
    at += 6 + segment.size();
  }
  if (at == 0) return std::nullopt;
  return parts;
}

// Where the enciphered part starts when the stream's Length1 does not say: after "eexec" and the line end
// (or one blank) that follows it; the cipher text itself may begin with any byte.
std::size_t EexecStart(std::string_view data, std::size_t keyword) {
  std::size_t at = keyword + 5;
  if (data.substr(at, 2) == "\r\n") return at + 2;
  if (at < data.size() && (data[at] == '\r' || data[at] == '\n' || data[at] == ' ' || data[at] == '\t')) ++at;
  return at;
}

// A clear text that ends with the keyword and the white space after it, as the stream's Length1 should cut it.
bool EndsAtEexec(std::string_view clear) {
  std::size_t end = clear.size();
  while (end > 0 && IsWhiteSpace(static_cast<unsigned char>(clear[end - 1]))) --end;
  return end < clear.size() && clear.substr(0, end).ends_with("eexec");
}

// Where the enciphered part ends: at the trailer of zeros that ends every program, else at the end.
std::size_t EexecEnd(std::string_view data, std::size_t start) {
  const std::size_t zeros = data.find(std::string(64, '0'), start);
  return zeros == std::string_view::npos ? data.size() : zeros;
}

// The enciphered part as binary: the format lets a program write it in hexadecimal, which its first four
// characters tell (all hexadecimal digits); white space between the digits is skipped.
std::string EexecCipherText(std::string_view part) {
  std::size_t at = 0;
  while (at < part.size() && IsWhiteSpace(static_cast<unsigned char>(part[at]))) ++at;
  if (part.size() < at + 4) return std::string(part);
  for (std::size_t i = at; i < at + 4; ++i)
    if (!IsHexDigit(static_cast<unsigned char>(part[i]))) return std::string(part);
  std::string binary;
  int high = -1;
  for (; at < part.size(); ++at) {
    const auto c = static_cast<unsigned char>(part[at]);
    if (IsWhiteSpace(c)) continue;
    if (!IsHexDigit(c)) break;
    const int value = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    if (high < 0) {
      high = value;
    } else {
      binary += static_cast<char>(high * 16 + value);
      high = -1;
    }
  }
  return binary;
}

// A byte count or subroutine number; anything that is not a non-negative integer reads as 0.
std::int64_t CountValue(std::string_view token) { return std::max<std::int64_t>(0, TextToInt64Def(token, 0)); }

// Reads the tokens of one text part; the procedure names it recognises are its caller's.
class TType1Scanner {
public:
  TType1Scanner(std::string_view text, const std::string& rd, const std::string& nd, const std::string& np)
      : fText(text), fRD(rd), fND(nd), fNP(np) {}

  // The next token; empty at the end of the text. A byte that starts no token is passed over: programs that
  // passed through a text conversion carry stray bytes (a Subrs entry longer than its count says), and what
  // follows them is still readable.
  std::string Next() {
    for (;;) {
      SkipSpaceAndComments();
      if (fPosition >= fText.size()) return {};
      const std::size_t start = fPosition;
      std::string token = ReadToken();
      if (!token.empty()) return token;
      if (fPosition == start) ++fPosition;
    }
  }

  // Skips the separator after a read-string procedure name and cuts count bytes (fewer at the end).
  std::string Cut(std::int64_t count) {
    fPosition = std::min(fPosition + 1, fText.size());
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(fText.size() - fPosition)));
    std::string bytes(fText.substr(fPosition, length));
    fPosition += length;
    return bytes;
  }

private:
  // The token at the position, which is not white space; empty when no token starts there (the position
  // unmoved) or when what starts there holds nothing (an unclosed string, an empty hexadecimal string).
  std::string ReadToken() {
    const unsigned char c = static_cast<unsigned char>(fText[fPosition]);
    if (c == '[' || c == ']' || c == '{' || c == '}') return std::string(1, fText[fPosition++]);
    // Dictionary brackets (a FontInfo entry written as << >>) pass into the dictionary text as they are.
    if (const std::string_view pair = fText.substr(fPosition, 2); pair == "<<" || pair == ">>") {
      fPosition += 2;
      return std::string(pair);
    }
    for (const std::string* name : {&fRD, &fND, &fNP})
      if (AtWord(*name)) {
        fPosition += name->size();
        return *name;
      }
    if (c == '-' || c == '.' || IsDigit(c)) return ReadNumber();
    if (c == '(') return ReadString();
    if (c == '<' && fPosition + 2 < fText.size()) {
      const std::size_t end = std::min(fText.find('>', fPosition + 1), fText.size());
      std::string token(fText.substr(fPosition + 1, end - fPosition - 1));
      fPosition = std::min(end + 1, fText.size());
      return token;
    }
    if (c == '/') {
      ++fPosition;
      return "/" + ReadWord();
    }
    if (IsLetter(c)) return "/ps:" + ReadWord();
    return {};
  }

  void SkipSpaceAndComments() {
    while (fPosition < fText.size()) {
      const unsigned char c = static_cast<unsigned char>(fText[fPosition]);
      if (IsWhiteSpace(c)) {
        ++fPosition;
      } else if (c == '%') {
        while (fPosition < fText.size() && fText[fPosition] != '\r' && fText[fPosition] != '\n') ++fPosition;
      } else {
        return;
      }
    }
  }

  // An empty procedure name never matches: it would end the token list at the next delimiter.
  bool AtWord(std::string_view word) const {
    if (word.empty() || fText.substr(fPosition, word.size()) != word) return false;
    const std::size_t after = fPosition + word.size();
    if (after >= fText.size()) return true;
    const unsigned char c = static_cast<unsigned char>(fText[after]);
    return IsWhiteSpace(c) || IsDelimiter(c);
  }

  std::string ReadNumber() {
    const std::size_t start = fPosition;
    bool point = fText[fPosition] == '.';
    ++fPosition;
    while (fPosition < fText.size()) {
      const unsigned char c = static_cast<unsigned char>(fText[fPosition]);
      if (c == '.' && !point) {
        point = true;
      } else if (!IsDigit(c)) {
        break;
      }
      ++fPosition;
    }
    const std::string_view mantissa = fText.substr(start, fPosition - start);
    // A number with an exponent (4.8828125e-04, as some converters write a FontMatrix) is written out in
    // plain decimals, the only form the dictionary parser reads.
    std::size_t end = fPosition;
    if (end < fText.size() && (fText[end] == 'e' || fText[end] == 'E')) {
      ++end;
      if (end < fText.size() && (fText[end] == '-' || fText[end] == '+')) ++end;
      const std::size_t digits = end;
      while (end < fText.size() && IsDigit(static_cast<unsigned char>(fText[end]))) ++end;
      if (end > digits) {
        fPosition = end;
        double value = 0;
        std::from_chars(fText.data() + start, fText.data() + end, value);
        return FloatToPDFText(kExponentDecimals, value);
      }
    }
    return std::string(mantissa);
  }

  // A string with its parentheses; empty when it is not closed.
  std::string ReadString() {
    const std::size_t start = fPosition;
    std::size_t depth = 0;
    while (fPosition < fText.size()) {
      const char c = fText[fPosition++];
      if (c == '\\' && fPosition < fText.size() &&
          (fText[fPosition] == '(' || fText[fPosition] == ')' || fText[fPosition] == '\\')) {
        ++fPosition;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        return std::string(fText.substr(start, fPosition - start));
      }
    }
    return {};
  }

  std::string ReadWord() {
    const std::size_t start = fPosition;
    while (fPosition < fText.size()) {
      const unsigned char c = static_cast<unsigned char>(fText[fPosition]);
      if (IsWhiteSpace(c) || IsDelimiter(c)) break;
      ++fPosition;
    }
    return std::string(fText.substr(start, fPosition - start));
  }

  std::string_view fText;
  std::size_t fPosition = 0;
  const std::string& fRD;
  const std::string& fND;
  const std::string& fNP;
};

std::int32_t FindToken(const std::vector<std::string>& tokens, std::string_view token, std::size_t from = 0) {
  for (std::size_t i = from; i < tokens.size(); ++i)
    if (tokens[i] == token) return static_cast<std::int32_t>(i);
  return -1;
}

bool IsBlankedWord(std::string_view token) {
  return token == "/ps:readonly" || token == "/ps:def" || token == "/ps:currentdict" || token == "/ps:currentfile" ||
         token == "/ps:dup" || token == "/ps:put";
}

// Rewrites the clear-text tokens into PDF dictionary syntax; blanked tokens are dropped when joined.
void RewriteClearText(std::vector<std::string>& tokens) {
  const std::size_t count = tokens.size();
  for (std::size_t i = 0; i < count; ++i) {
    std::string& token = tokens[i];
    if (token == "/ps:FontDirectory")
      for (std::size_t j = i; j < count && tokens[j] != "/ps:dict"; ++j) tokens[j].clear();
    if (IsBlankedWord(token)) token.clear();
    if (token == "/ps:end") token = ">>";
    if (token == "{") token = "[";
    if (token == "}") token = "]";
    if (token == "/ps:dict") {
      token.clear();
      if (i > 0) tokens[i - 1].clear();
      const std::int32_t begin = FindToken(tokens, "/ps:begin", i + 1);
      if (begin >= 0) tokens[static_cast<std::size_t>(begin)] = "<<";
    }
    if (token == "/Encoding" && i + 2 < count) {
      if (tokens[i + 1] == "/ps:StandardEncoding") {
        tokens[i + 1] = "/StandardEncoding";
      } else if (tokens[i + 2] == "/ps:array") {
        tokens[i + 1] = "[";
        // An encoding that names no code ends at its def without any dup.
        const auto endsArray = [](std::string_view t) { return t == "/ps:def" || t == "/ps:readonly"; };
        std::size_t j = i + 2;
        for (; j < count && tokens[j] != "/ps:dup" && !endsArray(tokens[j]); ++j) tokens[j].clear();
        for (; j < count; ++j)
          if (endsArray(tokens[j])) {
            tokens[j] = "]";
            break;
          }
      }
    }
  }
}

}  // namespace

bool TPDFType1Decoder::SplitFontFile(const TPDFDictionary& streamDictionary, const std::string& data) {
  const auto length = [&](std::string_view key) -> std::int64_t {
    const TPDFNumeric* number = pdf_cast<TPDFNumeric>(LookupObject(streamDictionary.GetValue(key), OnObjectLookup));
    return number ? number->GetInteger() : 0;
  };
  const std::int64_t length1 = length("Length1");
  const std::int64_t length2 = length("Length2");
  const std::int64_t length3 = std::max<std::int64_t>(0, length("Length3"));
  if (auto parts = PFBParts(data)) {
    ClearText = std::move((*parts)[0]);
    EncryptedText = std::move((*parts)[1]);
    TrailerText = std::move((*parts)[2]);
    return true;
  }
  const auto total = static_cast<std::int64_t>(data.size());
  const auto exact = [&] {
    return static_cast<std::int64_t>(ClearText.size()) == length1 &&
           static_cast<std::int64_t>(EncryptedText.size()) == length2 &&
           static_cast<std::int64_t>(TrailerText.size()) == length3;
  };
  // Producers get the lengths wrong now and then (a Length1 that misses the end of the clear text, a Length2
  // of 0 or short of the enciphered part, lengths far beyond the data): Length1 counts only where the clear
  // text it cuts ends with the keyword, and the enciphered part always runs to the trailer of zeros (or to the
  // end of the data), whatever Length2 says.
  const std::size_t keyword = data.find("eexec");
  if (keyword != std::string::npos) {
    const bool length1Fits =
        length1 > 0 && length1 <= total && EndsAtEexec(std::string_view(data).substr(0, static_cast<std::size_t>(length1)));
    const std::size_t start = length1Fits ? static_cast<std::size_t>(length1) : EexecStart(data, keyword);
    const std::size_t end = EexecEnd(data, start);
    const bool lengthsFit = length1Fits && static_cast<std::int64_t>(end - start) == length2;
    ClearText = data.substr(0, start);
    EncryptedText = data.substr(start, end - start);
    TrailerText = lengthsFit ? data.substr(end, static_cast<std::size_t>(length3)) : data.substr(end);
    return exact();
  }
  if (length1 <= 0 || length2 <= 0) return false;
  const auto part = [&](std::int64_t start, std::int64_t size) {
    if (start >= total) return std::string();
    return data.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(std::min(size, total - start)));
  };
  ClearText = part(0, length1);
  EncryptedText = part(length1, length2);
  TrailerText = part(length1 + length2, length3);
  return exact();
}

void TPDFType1Decoder::Tokenize(std::string_view text, std::vector<std::string>& tokens) {
  tokens.clear();
  std::string rd = "RD", nd = "ND", np = "NP";
  TType1Scanner scanner(text, rd, nd, np);
  bool privateMode = false, subrsMode = false, charStringsMode = false;
  std::int64_t declaredSubrs = 0;
  // A program may define Subrs more than once, leaving it to PostScript which array stays (a test for a
  // high-resolution device): the first complete array is kept, as other readers keep it. An incomplete one
  // gives way to the next.
  std::int64_t arrayEntries = 0;
  std::size_t arrayStart = Subrs.size();
  bool subrsComplete = false;
  const auto endSubrsArray = [&] {
    subrsMode = false;
    if (declaredSubrs <= 0 || arrayEntries >= declaredSubrs) subrsComplete = true;
  };
  std::int32_t braceDepth = 0;
  std::string rememberedName;
  std::optional<std::int32_t> subrNumber;
  std::string previous;
  for (std::string token = scanner.Next(); !token.empty(); previous = token, token = scanner.Next()) {
    if (token == "/Private") privateMode = true;
    if (token == "/Subrs") {
      subrsMode = true;
      charStringsMode = false;
      declaredSubrs = CountValue(scanner.Next());
      arrayEntries = 0;
      if (!subrsComplete) {
        Subrs.resize(arrayStart);
        SubrNumbers.resize(arrayStart);
      }
    }
    if (token == "/CharStrings") {
      charStringsMode = true;
      subrsMode = false;
    }
    if (privateMode) {
      if (token.starts_with('/') && !token.starts_with("/ps:")) {
        rememberedName = token.substr(1);
      } else if (token == "{") {
        ++braceDepth;
      } else if (token == "}") {
        braceDepth = std::max(0, braceDepth - 1);
      } else if (braceDepth > 0 && token == "/ps:readstring") {
        rd = rememberedName;
      } else if (braceDepth > 0 && token == "/ps:def") {
        nd = rememberedName;
      } else if (braceDepth > 0 && token == "/ps:put") {
        np = rememberedName;
        privateMode = false;
      }
    }
    if (subrsMode) {
      if (token == "/ps:dup") {
        subrNumber = static_cast<std::int32_t>(std::min<std::int64_t>(CountValue(scanner.Next()), INT32_MAX));
      } else if (IsRDToken(token, rd)) {
        std::string subr = scanner.Cut(CountValue(previous));
        if (!subrsComplete) {
          Subrs.push_back(std::move(subr));
          SubrNumbers.push_back(subrNumber.value_or(static_cast<std::int32_t>(arrayEntries)));
        }
        subrNumber.reset();
        ++arrayEntries;
        if (declaredSubrs > 0 && arrayEntries >= declaredSubrs) endSubrsArray();
        continue;
      } else if (IsNDToken(token, nd)) {
        endSubrsArray();
      }
    }
    if (charStringsMode) {
      if (IsRDToken(token, rd)) {
        tokens.push_back(token);
        tokens.push_back(scanner.Cut(CountValue(previous)));
        continue;
      }
      if (token == "/ps:end") charStringsMode = false;
    }
    tokens.push_back(token);
  }
  RDToken = rd;
  NDToken = nd;
  NPToken = np;
}

bool TPDFType1Decoder::ParseFontProgram() {
  GetEncodingGlyphNames(kEncodingStandard, BuiltInEncoding);
  std::vector<std::string> tokens;
  Tokenize(ClearText, tokens);
  RewriteClearText(tokens);
  std::string text;
  for (const std::string& token : tokens)
    if (!token.empty()) {
      text += token;
      text += ' ';
    }
  TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(Structure.ParseObject(text));
  if (!dictionary) return false;
  Structure.ReleaseObject(FontDict);
  FontDict = dictionary;
  // A program whose glyph space is not 1000 units per em says so in its FontMatrix.
  if (const double scale = FontMatrixScale(FontDict); scale != 0) {
    GlyphScale = scale;
    GlyphShape = FontMatrixShape(FontDict);
  }
  if (const TPDFArray* encoding = pdf_cast<TPDFArray>(FontDict->GetValue("Encoding"))) {
    std::int64_t code = 0;
    for (std::int32_t i = 0; i < encoding->Count(); ++i) {
      const TPDFObject* item = encoding->GetItem(i);
      if (const TPDFNumeric* number = pdf_cast<TPDFNumeric>(item))
        code = number->GetInteger();
      else if (const TPDFName* name = pdf_cast<TPDFName>(item); name && code >= 0 && code <= 255)
        BuiltInEncoding[static_cast<std::size_t>(code)] = name->GetValue();
    }
  }
  return true;
}

bool TPDFType1Decoder::ReadPrivateDict() {
  std::vector<std::string> tokens;
  Tokenize(Decrypt(EexecCipherText(EncryptedText), kEexecKey, kEexecLeadBytes), tokens);
  const std::int32_t lenIV = FindToken(tokens, "/lenIV");
  LenIV =
      lenIV >= 0 ? TextToIntDef(lenIV + 1 < static_cast<std::int32_t>(tokens.size()) ? tokens[lenIV + 1] : "", 4) : 4;
  const std::int32_t charStrings = FindToken(tokens, "/CharStrings");
  if (charStrings < 0) return true;
  ClearGlyphs();
  const auto start = static_cast<std::size_t>(charStrings);
  std::int64_t remaining = start + 1 < tokens.size() ? TextToInt64Def(tokens[start + 1], 0) : 0;
  const bool counted = remaining > 0;
  for (std::size_t i = start; i + 2 < tokens.size(); ++i) {
    if (!IsRDToken(tokens[i + 1], RDToken)) continue;
    const std::string name = i > 0 ? tokens[i - 1] : std::string();
    AddGlyph(name.empty() ? name : name.substr(1), tokens[i + 2]);
    if (counted && --remaining <= 0) break;
  }
  return true;
}

}  // namespace pvx
