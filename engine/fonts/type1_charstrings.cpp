// The Type 1 charstring interpreter: operators, subroutines, the flex and hint replacement othersubrs, and
// accented glyphs.
#include "engine/fonts/type1_charstrings.h"

#include "engine/core/pdf_numbers.h"

namespace pvx {

namespace {

constexpr std::uint16_t kCharStringKey = 4330;
// Nesting of programs (the glyph's own, subroutines, accent components): at most this many levels run.
constexpr std::int32_t kMaxType1Levels = 19;

// An operand entry, as opposed to a command entry or a hint word; an empty text reads as 0.
bool IsOperandEntry(std::string_view entry) {
  return entry.empty() || (entry[0] >= '0' && entry[0] <= '9') || entry[0] == '-' || entry[0] == '.';
}

}  // namespace

bool TType1Interpreter::BuildType1Commands(std::string_view glyphKey) {
  fCommands.clear();
  const std::string charString = fContext.GetCharString(glyphKey);
  const std::string program = Decipher(charString);
  if (program.empty()) return false;
  if (Charge(charString)) RunType1CharString(program);
  return true;
}

bool TType1Interpreter::Charge(std::string_view charString) {
  if (static_cast<std::int64_t>(charString.size()) > fBudget) return false;
  fBudget -= static_cast<std::int64_t>(charString.size());
  return true;
}

void TType1Interpreter::RunStored(std::string_view charString) {
  if (Charge(charString)) RunType1CharString(Decipher(charString));
}

std::string TType1Interpreter::Decipher(std::string_view charString) const {
  if (fContext.LenIV == -1) return std::string(charString);
  return TCharStringContext::Decrypt(charString, kCharStringKey, static_cast<std::uint16_t>(fContext.LenIV));
}

void TType1Interpreter::RunType1CharString(std::string_view program) {
  if (++fDepth <= kMaxType1Levels) Walk(program);
  --fDepth;
}

void TType1Interpreter::Walk(std::string_view program) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(program[i]); };
  std::size_t i = 0;
  while (i < program.size()) {
    std::int32_t number = 0;
    if (ReadShortInteger(program, i, number)) {
      PushInteger(number);
      continue;
    }
    const std::uint8_t v = byte(i++);
    if (v >= 32 && v <= 254) return;  // a two-byte number cut off by the end
    if (v == 255) {
      if (program.size() - i < 4) return;
      const std::uint32_t bits = static_cast<std::uint32_t>(byte(i)) << 24 |
                                 static_cast<std::uint32_t>(byte(i + 1)) << 16 |
                                 static_cast<std::uint32_t>(byte(i + 2)) << 8 | byte(i + 3);
      i += 4;
      PushInteger(static_cast<std::int32_t>(bits));
    } else if (v == 12) {
      if (i >= program.size()) return;
      Escape(byte(i++));
    } else {
      Operator(v);
    }
  }
}

void TType1Interpreter::Operator(std::uint8_t code) {
  switch (code) {
    case 1: {  // hstem
      const std::string dy = Take(), y = Take();
      Append("hstem", {y, dy});
      break;
    }
    case 3: {  // vstem
      const std::string dx = Take(), x = Take();
      Append("vstem", {x, dx});
      break;
    }
    case 4:  // vmoveto
      MoveTo("0", Take());
      break;
    case 5: {  // rlineto
      const std::string dy = Take(), dx = Take();
      Append("rlineto", {dx, dy});
      break;
    }
    case 6:  // hlineto
      Append("rlineto", {Take(), "0"});
      break;
    case 7:  // vlineto
      Append("rlineto", {"0", Take()});
      break;
    case 8: {  // rrcurveto
      std::array<std::string, 6> values;
      for (auto it = values.rbegin(); it != values.rend(); ++it) *it = Take();
      Append("rrcurveto", values);
      break;
    }
    case 9:
      fCommands.emplace_back("closepath");
      break;
    case 10:
      CallSubr(Take());
      break;
    case 13: {  // hsbw
      const std::string wx = Take(), sbx = Take();
      Append("hsbw", {sbx, wx});
      break;
    }
    case 14:
      fCommands.emplace_back("endchar");
      break;
    case 21: {  // rmoveto
      const std::string dy = Take(), dx = Take();
      MoveTo(dx, dy);
      break;
    }
    case 22:  // hmoveto
      MoveTo(Take(), "0");
      break;
    case 30: {  // vhcurveto
      const std::string dx3 = Take(), dy2 = Take(), dx2 = Take(), dy1 = Take();
      Append("rrcurveto", {"0", dy1, dx2, dy2, dx3, "0"});
      break;
    }
    case 31: {  // hvcurveto
      const std::string dy3 = Take(), dy2 = Take(), dx2 = Take(), dx1 = Take();
      Append("rrcurveto", {dx1, "0", dx2, dy2, "0", dy3});
      break;
    }
    default:  // return and the reserved codes leave their operands in the list
      break;
  }
}

void TType1Interpreter::Escape(std::uint8_t code) {
  switch (code) {
    case 0:
      fCommands.emplace_back("dotsection");
      break;
    case 1:
      fCommands.emplace_back("vstem3");
      break;
    case 2:
      fCommands.emplace_back("hstem3");
      break;
    case 6: {  // seac
      const std::string achar = Take(), bchar = Take(), ady = Take(), adx = Take(), asb = Take();
      Seac(asb, adx, ady, bchar, achar);
      break;
    }
    case 7: {  // sbw
      const std::string wy = Take(), wx = Take(), sby = Take(), sbx = Take();
      Append("sbw", {sbx, sby, wx, wy});
      break;
    }
    case 12: {  // div
      const double num2 = PDFTextToFloat(Take()), num1 = PDFTextToFloat(Take());
      fCommands.push_back(CharStringNumberText(num2 == 0 ? 0 : num1 / num2));
      break;
    }
    case 16: {  // callothersubr; the argument count is not used
      const double number = PDFTextToFloat(Take());
      Take();
      CallOtherSubr(number);
      break;
    }
    case 17:  // pop
      if (fOtherSubrResults.empty()) {
        fCommands.emplace_back("0");
      } else {
        fCommands.push_back(std::move(fOtherSubrResults.back()));
        fOtherSubrResults.pop_back();
      }
      break;
    case 33: {  // setcurrentpoint
      const std::string y = Take(), x = Take();
      Append("setcurrentpoint", {x, y});
      break;
    }
    default:
      break;
  }
}

void TType1Interpreter::CallOtherSubr(double number) {
  if (number == 1) {
    fInFlex = true;
    fFlexCount = 0;
  } else if (number == 2) {
    ++fFlexCount;
  } else if (number == 0) {
    std::string y = Take(), x = Take();
    Take();  // the flex depth
    if (fFlexCount == kFlexPoints) {
      std::vector<std::string> arguments;
      for (const auto& [dx, dy] : fFlexPoints) {
        arguments.push_back(dx);
        arguments.push_back(dy);
      }
      fCommands.push_back(OutlineCommand("flex", arguments));
    }
    fInFlex = false;
    fFlexCount = 0;
    fOtherSubrResults.push_back(std::move(y));
    fOtherSubrResults.push_back(std::move(x));
  } else if (number == 3) {
    fOtherSubrResults.emplace_back("3");
  }
}

void TType1Interpreter::MoveTo(const std::string& dx, const std::string& dy) {
  if (fInFlex && fFlexCount >= 0 && fFlexCount < kFlexPoints) {
    fFlexPoints[static_cast<std::size_t>(fFlexCount)] = {dx, dy};
    return;
  }
  Append("rmoveto", {dx, dy});
}

void TType1Interpreter::CallSubr(const std::string& numberText) {
  const double number = PDFTextToFloat(numberText);
  for (std::size_t i = 0; i < fContext.SubrNumbers.size() && i < fContext.Subrs.size(); ++i)
    if (fContext.SubrNumbers[i] == number) {
      RunStored(fContext.Subrs[i]);
      return;
    }
}

void TType1Interpreter::Seac(const std::string& asb, const std::string& adx, const std::string& ady,
                             const std::string& bchar, const std::string& achar) {
  const std::string base = StandardEncodingGlyphName(PDFTextToFloat(bchar));
  const std::string accent = StandardEncodingGlyphName(PDFTextToFloat(achar));
  if (base.empty() || accent.empty()) return;
  const std::string baseCharString = fContext.GetCharString(base);
  const std::string accentCharString = fContext.GetCharString(accent);
  RunStored(baseCharString);
  Append("seac", {asb, adx, ady});
  RunStored(accentCharString);
}

std::string TType1Interpreter::Take() {
  if (fCommands.empty() || !IsOperandEntry(fCommands.back())) return {};
  std::string operand = std::move(fCommands.back());
  fCommands.pop_back();
  return operand;
}

}  // namespace pvx
