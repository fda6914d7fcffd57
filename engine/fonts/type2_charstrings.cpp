// The Type 2 charstring interpreter of TPDFType1Decoder (CFF glyphs). Path operators become the relative
// command entries of the outliner, with their operands copied as texts; the advance width is recognised on the
// stack and dropped; arithmetic and storage operators compute on the operand stack.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/pdf_numbers.h"
#include "engine/fonts/type1_cff_outliner.h"

namespace pvx {

namespace {

// The glyph's own program, an accent component and the ten subroutine levels the format allows.
constexpr std::size_t kMaxType2Levels = 12;
constexpr std::size_t kTransientArraySize = 33;
constexpr double kFlexDepth = 50;

std::int32_t SubroutineBias(std::size_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

// An operand as an integer, truncated and kept within 32 bits.
std::int64_t OperandInteger(const std::string& text) {
  return static_cast<std::int64_t>(std::clamp(std::trunc(PDFTextToFloat(text)), -2147483648.0, 2147483647.0));
}

std::string Negated(const std::string& text) { return CharStringNumberText(-PDFTextToFloat(text)); }

class TType2Interpreter {
public:
  explicit TType2Interpreter(TPDFType1Decoder& decoder) : fDecoder(decoder), fCommands(decoder.Commands) {}

  // One program with hint state of its own: the glyph's charstring or an accent component.
  void RunGlyphProgram(std::string_view program) {
    fHintContexts.push_back({});
    RunType2CharString(program);
    fHintContexts.pop_back();
  }

private:
  // Whether the advance width may still be on the stack, and the stems declared so far. Subroutines share
  // their caller's context: the width and the stems a hint mask counts belong to the whole glyph program.
  struct THintContext {
    bool WidthPending = true;
    std::int32_t StemCount = 0;
  };

  void RunType2CharString(std::string_view program) {
    if (fLevel >= kMaxType2Levels || static_cast<std::int64_t>(program.size()) > fBudget) return;
    fBudget -= static_cast<std::int64_t>(program.size());
    ++fLevel;
    Walk(program);
    --fLevel;
  }

  void Walk(std::string_view program) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(program[i]); };
    std::size_t i = 0;
    while (i < program.size()) {
      std::int32_t number = 0;
      if (ReadShortInteger(program, i, number)) {
        Push(std::to_string(number));
        continue;
      }
      const std::uint8_t v = byte(i++);
      if (v >= 32 && v <= 254) return;  // a two-byte number cut off by the end
      if (v == 28) {
        if (program.size() - i < 2) return;
        Push(std::to_string(static_cast<std::int16_t>(byte(i) << 8 | byte(i + 1))));
        i += 2;
      } else if (v == 255) {
        if (program.size() - i < 4) return;
        const auto integer = static_cast<std::int16_t>(byte(i) << 8 | byte(i + 1));
        const std::int32_t fraction = byte(i + 2) << 8 | byte(i + 3);
        i += 4;
        Push(CharStringNumberText(integer + fraction / 65536.0));
      } else if (v == 12) {
        if (i >= program.size()) return;
        Escape(byte(i++));
      } else if (v == 19 || v == 20) {
        i += HintMask(v == 20, program.size() - i);
      } else {
        Operator(v);
      }
    }
  }

  void Operator(std::uint8_t code) {
    switch (code) {
      case 1:
      case 18:
        Stems("hstem");
        break;
      case 3:
      case 23:
        Stems("vstem");
        break;
      case 21:  // rmoveto
        CheckWidth(fStack.size() % 2 == 1);
        if (fStack.size() % 2 == 1) fStack.erase(fStack.begin());
        Append("rmoveto", {Operand(0), Operand(1)});
        fStack.clear();
        break;
      case 22:  // hmoveto
        CheckWidth(fStack.size() % 2 == 0);
        Append("rmoveto", {Operand(0), "0"});
        fStack.clear();
        break;
      case 4:  // vmoveto
        CheckWidth(fStack.size() % 2 == 0);
        Append("rmoveto", {"0", Operand(0)});
        fStack.clear();
        break;
      case 5:  // rlineto
        for (std::size_t k = 0; k + 1 < fStack.size(); k += 2) Append("rlineto", {fStack[k], fStack[k + 1]});
        fStack.clear();
        break;
      case 6:
      case 7:
        AlternateLines(code == 6);
        break;
      case 8:  // rrcurveto
        RRCurveTo();
        break;
      case 24: {  // rcurveline
        std::size_t k = 0;
        for (; fStack.size() - k >= 8; k += 6) Curve(k);
        if (fStack.size() - k >= 2) Append("rlineto", {fStack[fStack.size() - 2], fStack.back()});
        fStack.clear();
        break;
      }
      case 25: {  // rlinecurve
        std::size_t k = 0;
        for (; fStack.size() - k >= 8; k += 2) Append("rlineto", {fStack[k], fStack[k + 1]});
        if (fStack.size() - k >= 6) Curve(fStack.size() - 6);
        fStack.clear();
        break;
      }
      case 26:
      case 27:
        ParallelCurves(code == 27);
        break;
      case 30:
      case 31:
        AlternateCurves(code == 31);
        break;
      case 10:
      case 29: {  // callsubr, callgsubr
        const std::int64_t number = OperandInteger(Pop());
        const TCharStringList& subrs = code == 29 ? fDecoder.GlobalSubrs : LocalSubrs();
        const std::int64_t index = number + SubroutineBias(subrs.size());
        if (index >= 0 && index < static_cast<std::int64_t>(subrs.size()))
          RunType2CharString(subrs[static_cast<std::size_t>(index)]);
        break;
      }
      case 14:
        EndChar();
        break;
      default:  // return and the reserved codes
        break;
    }
  }

  void Escape(std::uint8_t code) {
    switch (code) {
      case 3:     // and
      case 4:     // or
      case 15: {  // eq
        const double b = PDFTextToFloat(Pop()), a = PDFTextToFloat(Pop());
        const bool result = code == 3 ? (a != 0 && b != 0) : code == 4 ? (a != 0 || b != 0) : a == b;
        Push(result ? "1" : "0");
        break;
      }
      case 5:  // not
        Push(PDFTextToFloat(Pop()) == 0 ? "1" : "0");
        break;
      case 9:
        PushNumber(std::fabs(PDFTextToFloat(Pop())));
        break;
      case 10:
      case 11:
      case 12:
      case 24: {
        const double b = PDFTextToFloat(Pop()), a = PDFTextToFloat(Pop());
        PushNumber(code == 10 ? a + b : code == 11 ? a - b : code == 24 ? a * b : b == 0 ? 0 : a / b);
        break;
      }
      case 14:
        PushNumber(-PDFTextToFloat(Pop()));
        break;
      case 18:  // drop
        Pop();
        break;
      case 20: {  // put
        const std::int64_t index = OperandInteger(Pop());
        std::string value = Pop();
        if (index >= 0 && index < static_cast<std::int64_t>(kTransientArraySize))
          fTransientArray[static_cast<std::size_t>(index)] = std::move(value);
        break;
      }
      case 21: {  // get
        const std::int64_t index = OperandInteger(Pop());
        if (index >= 0 && index < static_cast<std::int64_t>(kTransientArraySize))
          Push(fTransientArray[static_cast<std::size_t>(index)]);
        break;
      }
      case 22: {  // ifelse
        const double vb = PDFTextToFloat(Pop()), va = PDFTextToFloat(Pop());
        std::string s2 = Pop(), s1 = Pop();
        Push(va <= vb ? std::move(s1) : std::move(s2));
        break;
      }
      case 23:
        PushNumber(NextRandom());
        break;
      case 26: {  // sqrt
        const double value = PDFTextToFloat(Pop());
        PushNumber(value < 0 ? 0 : std::sqrt(value));
        break;
      }
      case 27: {  // dup
        const std::string top = Pop();
        Push(top);
        Push(top);
        break;
      }
      case 28: {  // exch
        std::string top = Pop(), below = Pop();
        Push(std::move(top));
        Push(std::move(below));
        break;
      }
      case 29: {  // index
        const std::int64_t depth = std::max<std::int64_t>(0, OperandInteger(Pop()));
        Push(depth < static_cast<std::int64_t>(fStack.size())
                 ? fStack[fStack.size() - 1 - static_cast<std::size_t>(depth)]
                 : std::string());
        break;
      }
      case 30: {  // roll
        const std::int64_t shift = OperandInteger(Pop());
        const std::int64_t count = OperandInteger(Pop());
        if (count <= 0 || count > static_cast<std::int64_t>(fStack.size()) || fStack.size() < 2) break;
        const std::int64_t places = ((shift % count) + count) % count;
        std::rotate(fStack.end() - count, fStack.end() - places, fStack.end());
        break;
      }
      case 34:  // hflex
        Flex({Operand(0), "0", Operand(1), Operand(2), Operand(3), "0", Operand(4), "0", Operand(5),
              Negated(Operand(2)), Operand(6), "0"});
        break;
      case 35:  // flex
        Flex({Operand(0), Operand(1), Operand(2), Operand(3), Operand(4), Operand(5), Operand(6), Operand(7),
              Operand(8), Operand(9), Operand(10), Operand(11)},
             Operand(12));
        break;
      case 36: {  // hflex1
        const double dy = PDFTextToFloat(Operand(1)) + PDFTextToFloat(Operand(3)) + PDFTextToFloat(Operand(7));
        Flex({Operand(0), Operand(1), Operand(2), Operand(3), Operand(4), "0", Operand(5), "0", Operand(6), Operand(7),
              Operand(8), CharStringNumberText(-dy)});
        break;
      }
      case 37: {  // flex1
        double sx = 0, sy = 0;
        for (std::size_t k = 0; k < 10; k += 2) {
          sx += PDFTextToFloat(Operand(k));
          sy += PDFTextToFloat(Operand(k + 1));
        }
        const bool horizontal = std::fabs(sx) > std::fabs(sy);
        Flex({Operand(0), Operand(1), Operand(2), Operand(3), Operand(4), Operand(5), Operand(6), Operand(7),
              Operand(8), Operand(9), horizontal ? Operand(10) : CharStringNumberText(-sx),
              horizontal ? CharStringNumberText(-sy) : Operand(10)});
        break;
      }
      default:
        break;
    }
  }

  // The width is the extra operand at the bottom, found at most once per glyph program.
  void CheckWidth(bool found) {
    THintContext& context = fHintContexts.back();
    if (context.WidthPending && found && !fStack.empty()) {
      fStack.erase(fStack.begin());
      context.WidthPending = false;
    }
  }

  void Stems(std::string_view name) {
    CheckWidth(fStack.size() % 2 == 1);
    fHintContexts.back().StemCount += static_cast<std::int32_t>((fStack.size() + 1) / 2);
    if (fStack.size() % 2 == 1) fStack.erase(fStack.begin());
    Append(name, fStack);
    fStack.clear();
  }

  // The number of mask bytes that follow the operator, within what is left of the program.
  std::size_t HintMask(bool counter, std::size_t left) {
    if (!fStack.empty()) Stems("vstem");
    const std::int32_t stems = fHintContexts.back().StemCount;
    const std::size_t bytes = stems > 0 ? static_cast<std::size_t>((stems - 1) / 8 + 1) : counter ? 0 : 1;
    fCommands.emplace_back(counter ? "cntrmask" : "hintmask");
    return std::min(bytes, left);
  }

  // Lines that alternate between horizontal and vertical, one operand each.
  void AlternateLines(bool horizontalFirst) {
    bool horizontal = horizontalFirst;
    for (const std::string& delta : fStack) {
      if (horizontal)
        Append("rlineto", {delta, "0"});
      else
        Append("rlineto", {"0", delta});
      horizontal = !horizontal;
    }
    fStack.clear();
  }

  // Groups of six; fewer left stay on the stack.
  void RRCurveTo() {
    std::size_t k = 0;
    for (; fStack.size() - k >= 6; k += 6) Curve(k);
    fStack.erase(fStack.begin(), fStack.begin() + static_cast<std::ptrdiff_t>(k));
  }

  void Curve(std::size_t k) {
    Append("rrcurveto", {fStack[k], fStack[k + 1], fStack[k + 2], fStack[k + 3], fStack[k + 4], fStack[k + 5]});
  }

  // vvcurveto and hhcurveto: an odd count's first operand is the first curve's cross delta.
  void ParallelCurves(bool horizontal) {
    std::size_t k = 0;
    std::string cross = "0";
    if (fStack.size() % 2 == 1) cross = fStack[k++];
    for (; fStack.size() - k >= 4; k += 4) {
      if (horizontal)
        Append("rrcurveto", {fStack[k], cross, fStack[k + 1], fStack[k + 2], fStack[k + 3], "0"});
      else
        Append("rrcurveto", {cross, fStack[k], fStack[k + 1], fStack[k + 2], "0", fStack[k + 3]});
      cross = "0";
    }
    fStack.clear();
  }

  // vhcurveto and hvcurveto: curves of four operands that alternate their starting direction; an odd count's
  // last operand is the final delta of the last curve.
  void AlternateCurves(bool horizontalFirst) {
    const std::size_t count = fStack.size();
    if (count % 4 == 0 || count % 4 == 1) {
      const std::size_t curves = count / 4;
      bool horizontal = horizontalFirst;
      for (std::size_t c = 0; c < curves; ++c) {
        const std::size_t k = c * 4;
        const std::string last = c + 1 == curves && count % 2 == 1 ? fStack.back() : "0";
        if (horizontal)
          Append("rrcurveto", {fStack[k], "0", fStack[k + 1], fStack[k + 2], last, fStack[k + 3]});
        else
          Append("rrcurveto", {"0", fStack[k], fStack[k + 1], fStack[k + 2], fStack[k + 3], last});
        horizontal = !horizontal;
      }
    }
    fStack.clear();
  }

  void Flex(std::initializer_list<std::string> points, const std::string& depth = CharStringNumberText(kFlexDepth)) {
    std::vector<std::string> arguments(points);
    arguments.push_back(depth);
    fCommands.push_back(OutlineCommand("t2flex", arguments));
    fStack.clear();
  }

  // endchar with four operands (more: the bottom ones, the width first, are dropped) builds an accented glyph
  // from two glyphs of the Standard Encoding, the accent placed at (adx, ady).
  void EndChar() {
    if (fStack.size() >= 4) {
      fStack.erase(fStack.begin(), fStack.end() - 4);
      const std::string adx = fStack[0], ady = fStack[1];
      const std::string base = StandardEncodingGlyphName(PDFTextToFloat(fStack[2]));
      const std::string accent = StandardEncodingGlyphName(PDFTextToFloat(fStack[3]));
      fStack.clear();
      if (!base.empty() && !accent.empty()) {
        const std::int32_t fontDict = fDecoder.CurrentFD;
        RunGlyphProgram(fDecoder.GetCharString(base));
        Append("seac", {"0", adx, ady});
        RunGlyphProgram(fDecoder.GetCharString(accent));
        fDecoder.CurrentFD = fontDict;
      }
    }
    fCommands.emplace_back("endchar");
  }

  const TCharStringList& LocalSubrs() const {
    static const TCharStringList kNone;
    const std::int32_t fontDict = fDecoder.CurrentFD;
    if (fontDict < 0) return fDecoder.Subrs;
    return static_cast<std::size_t>(fontDict) < fDecoder.FDSubrs.size()
               ? fDecoder.FDSubrs[static_cast<std::size_t>(fontDict)]
               : kNone;
  }

  double NextRandom() {
    fRandomState = fRandomState * 1103515245u + 12345u;
    return static_cast<double>((fRandomState >> 16) % 65536 + 1) / 65536.0;
  }

  // The operand at a position from the bottom, empty (read as 0) beyond the stack.
  std::string Operand(std::size_t position) const {
    return position < fStack.size() ? fStack[position] : std::string();
  }

  std::string Pop() {
    if (fStack.empty()) return {};
    std::string top = std::move(fStack.back());
    fStack.pop_back();
    return top;
  }

  void Push(std::string text) { fStack.push_back(std::move(text)); }
  void PushNumber(double value) { Push(CharStringNumberText(value)); }

  template <class Arguments>
  void Append(std::string_view name, const Arguments& arguments) {
    fCommands.push_back(OutlineCommand(name, arguments));
  }
  void Append(std::string_view name, std::initializer_list<std::string> arguments) {
    fCommands.push_back(OutlineCommand(name, arguments));
  }

  TPDFType1Decoder& fDecoder;
  std::vector<std::string>& fCommands;
  std::vector<std::string> fStack;
  std::array<std::string, kTransientArraySize> fTransientArray;
  std::vector<THintContext> fHintContexts;
  std::size_t fLevel = 0;
  std::int64_t fBudget = kMaxGlyphProgramBytes;
  std::uint32_t fRandomState = 1;
};

}  // namespace

bool TPDFType1Decoder::BuildType2Commands(std::string_view glyphKey) {
  Commands.assign(1, "hsbw(0,0)");
  const std::string charString = GetCharString(glyphKey);
  if (charString.empty()) return false;
  TType2Interpreter(*this).RunGlyphProgram(charString);
  return true;
}

}  // namespace pvx
