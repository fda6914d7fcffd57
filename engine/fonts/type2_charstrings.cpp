// The Type 2 charstring interpreter: path, hint, subroutine, arithmetic and storage operators, the flex family
// and accented glyphs.
#include "engine/fonts/type2_charstrings.h"

#include <algorithm>
#include <cmath>

#include "engine/core/pdf_numbers.h"

namespace pvx {

namespace {

// The glyph's own program, an accent component and the ten subroutine levels the format allows.
constexpr std::size_t kMaxType2Levels = 12;

// Subroutine numbers are stored shifted down by a bias taken from the list's length, so that small
// and negative operands cover the list. With 100 subroutines the bias is 107, and operand -107
// selects entry 0.
std::int32_t SubroutineBias(std::size_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

// An operand as an integer, truncated and kept within 32 bits.
std::int64_t OperandInteger(const std::string& text) {
  // Clamping comes before the cast because converting a double outside the target range is
  // undefined. The 32-bit range also keeps later sums, such as adding the bias, from overflowing
  // 64 bits.
  return static_cast<std::int64_t>(std::clamp(std::trunc(PDFTextToFloat(text)), -2147483648.0, 2147483647.0));
}

std::string Negated(const std::string& text) { return CharStringNumberText(-PDFTextToFloat(text)); }

}  // namespace

bool TType2Interpreter::BuildType2Commands(std::string_view glyphKey) {
  // This entry must be first and in place before the program runs, because CheckWidth overwrites
  // the front command when it finds a width. Without one, the default width stands.
  fCommands.assign(1, OutlineCommand("hsbw", {"0", CharStringNumberText(fContext.DefaultWidthX)}));
  const std::string charString = fContext.GetCharString(glyphKey);
  if (charString.empty()) return false;
  RunGlyphProgram(charString);
  return true;
}

void TType2Interpreter::RunGlyphProgram(std::string_view program) {
  // A new context gives the program its own pending width and stem count, and the pop returns an
  // enclosing glyph to its own. The operand stack, transient array, level and budget stay shared.
  fHintContexts.push_back({});
  RunType2CharString(program);
  fHintContexts.pop_back();
}

void TType2Interpreter::RunType2CharString(std::string_view program) {
  // The level limit stops endless recursion, and the byte budget stops a few subroutines that call
  // each other many times from multiplying the work. A program over either limit is skipped, and
  // its caller carries on.
  if (fLevel >= kMaxType2Levels || static_cast<std::int64_t>(program.size()) > fBudget) return;
  // Each run is charged the full size again and nothing is refunded, so the budget bounds the
  // whole glyph, accent components included.
  fBudget -= static_cast<std::int64_t>(program.size());
  ++fLevel;
  Walk(program);
  --fLevel;
}

void TType2Interpreter::Walk(std::string_view program) {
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
      // The two bytes form a signed 16-bit number, high byte first: FF 9C is 65436 unsigned and
      // becomes -100.
      Push(std::to_string(static_cast<std::int16_t>(byte(i) << 8 | byte(i + 1))));
      i += 2;
    } else if (v == 255) {
      if (program.size() - i < 4) return;
      // A 16.16 fixed-point number: the high half is signed, while the low half is unsigned and
      // always adds. FF FF 80 00 is -1 + 0.5 = -0.5.
      const auto integer = static_cast<std::int16_t>(byte(i) << 8 | byte(i + 1));
      const std::int32_t fraction = byte(i + 2) << 8 | byte(i + 3);
      i += 4;
      Push(CharStringNumberText(integer + fraction / 65536.0));
    } else if (v == 12) {
      if (i >= program.size()) return;
      Escape(byte(i++));
    } else if (v == 19 || v == 20) {
      // The mask bytes are raw data and must be stepped over here, or they would be read as
      // operators and numbers.
      i += HintMask(v == 20, program.size() - i);
    } else {
      Operator(v);
    }
  }
}

void TType2Interpreter::Operator(std::uint8_t code) {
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
      // The operator takes two operands, so an odd count means the width lies below them: 40 10 20
      // gives width operand 40 and the move (10, 20).
      CheckWidth(fStack.size() % 2 == 1);
      // If the width was already taken, an odd count remains, and the bottom operand is dropped so
      // that the top two form the move.
      if (fStack.size() % 2 == 1) fStack.erase(fStack.begin());
      Append("rmoveto", {Operand(0), Operand(1)});
      fStack.clear();
      break;
    case 22:  // hmoveto
      // With one operand expected, an even count points to a width. An empty stack is even too,
      // and CheckWidth turns it away itself.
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
      // Stopping below eight keeps two operands back for the closing line. With 14 operands the
      // curves start at 0 and 6, and the line takes 12 and 13.
      for (; fStack.size() - k >= 8; k += 6) Curve(k);
      if (fStack.size() - k >= 2) Append("rlineto", {fStack[fStack.size() - 2], fStack.back()});
      fStack.clear();
      break;
    }
    case 25: {  // rlinecurve
      std::size_t k = 0;
      // Lines are drawn while a pair and a full curve remain. With 10 operands the lines start at
      // 0 and 2, and the curve takes the last six.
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
      // Only the subroutine number is popped. Operands below it stay on the stack, where the
      // subroutine can use them.
      const std::int64_t number = OperandInteger(Pop());
      const TCharStringList& subrs = code == 29 ? fContext.GlobalSubrs : LocalSubrs();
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

void TType2Interpreter::Escape(std::uint8_t code) {
  switch (code) {
    case 3:     // and
    case 4:     // or
    case 15: {  // eq
      // Declarators in one declaration are evaluated left to right, so b is the top operand and a
      // the one below. Moving the pops into the arguments of one call would lose that order.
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
      // Division by zero yields 0, so no infinity or NaN is turned into operand text.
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
      // The value is popped even when the index is out of range, so the stack depth after the
      // operator does not depend on the index.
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
      // The operands from the bottom are s1 s2 va vb: 10 20 1 2 leaves 10, because 1 <= 2.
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
      // A negative depth copies the top operand. On the stack 5 6 7, depth 1 pushes 6, and a depth
      // beyond the stack pushes an empty text.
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
      // The remainder keeps the sign of the shift, so count is added and reduced again to get 0 to
      // count - 1. For 1 2 3 4 with count 3 and shift -1, places is 2 and the stack becomes 1 3 4
      // 2.
      const std::int64_t places = ((shift % count) + count) % count;
      std::rotate(fStack.end() - count, fStack.end() - places, fStack.end());
      break;
    }
    case 34:  // hflex
      // Seven operands are spread over six points. The third is the only vertical movement, and
      // its negation in the fifth point brings the curve back to its starting height.
      Flex({Operand(0), "0", Operand(1), Operand(2), Operand(3), "0", Operand(4), "0", Operand(5),
            Negated(Operand(2)), Operand(6), "0"});
      break;
    case 35:  // flex
      Flex({Operand(0), Operand(1), Operand(2), Operand(3), Operand(4), Operand(5), Operand(6), Operand(7),
            Operand(8), Operand(9), Operand(10), Operand(11)},
           Operand(12));
      break;
    case 36: {  // hflex1
      // These are the vertical deltas of the first, second and fifth points. The last point takes
      // their negated sum, so 5, 3 and -2 end with -6 and the curve closes at its starting height.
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
      // The eleventh operand belongs to the axis with the larger total movement, and the other
      // axis returns to its start. With sums 100 and 8 and operand 20, the last delta is (20, -8).
      // A tie counts as vertical.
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

void TType2Interpreter::CheckWidth(bool found) {
  THintContext& context = fHintContexts.back();
  // The caller judges from its operand count whether a width is present. The stored number is an
  // offset from NominalWidthX: 40 with a nominal 500 gives 540. It is removed so that the caller
  // sees only its own operands.
  if (context.WidthPending && found && !fStack.empty()) {
    // The glyph's own width, not an accent component's, is its advance.
    if (fHintContexts.size() == 1)
      fCommands.front() =
          OutlineCommand("hsbw", {"0", CharStringNumberText(fContext.NominalWidthX + PDFTextToFloat(fStack.front()))});
    fStack.erase(fStack.begin());
    context.WidthPending = false;
  }
}

void TType2Interpreter::Stems(std::string_view name) {
  CheckWidth(fStack.size() % 2 == 1);
  // Stems are counted in pairs, after the width is gone and before the stack is cleared, because
  // HintMask sizes its mask from the running total.
  fHintContexts.back().StemCount += static_cast<std::int32_t>((fStack.size() + 1) / 2);
  if (fStack.size() % 2 == 1) fStack.erase(fStack.begin());
  Append(name, fStack);
  fStack.clear();
}

std::size_t TType2Interpreter::HintMask(bool counter, std::size_t left) {
  // Operands still on the stack are vertical stems given without their own operator. They must be
  // counted before the mask length is computed.
  if (!fStack.empty()) Stems("vstem");
  const std::int32_t stems = fHintContexts.back().StemCount;
  // The mask holds one bit per stem, rounded up to whole bytes: 8 stems take one byte, 9 take two.
  // With no stems, hintmask still skips one byte and cntrmask none.
  const std::size_t bytes = stems > 0 ? static_cast<std::size_t>((stems - 1) / 8 + 1) : counter ? 0 : 1;
  fCommands.emplace_back(counter ? "cntrmask" : "hintmask");
  return std::min(bytes, left);
}

void TType2Interpreter::AlternateLines(bool horizontalFirst) {
  bool horizontal = horizontalFirst;
  // Operands 10 20 30 starting horizontally give the lines (10, 0), (0, 20) and (30, 0).
  for (const std::string& delta : fStack) {
    if (horizontal)
      Append("rlineto", {delta, "0"});
    else
      Append("rlineto", {"0", delta});
    horizontal = !horizontal;
  }
  fStack.clear();
}

void TType2Interpreter::RRCurveTo() {
  std::size_t k = 0;
  for (; fStack.size() - k >= 6; k += 6) Curve(k);
  fStack.erase(fStack.begin(), fStack.begin() + static_cast<std::ptrdiff_t>(k));
}

void TType2Interpreter::Curve(std::size_t k) {
  // There is no bounds check here, so callers must make sure that six operands exist from k on.
  Append("rrcurveto", {fStack[k], fStack[k + 1], fStack[k + 2], fStack[k + 3], fStack[k + 4], fStack[k + 5]});
}

void TType2Interpreter::ParallelCurves(bool horizontal) {
  std::size_t k = 0;
  std::string cross = "0";
  // For 5 10 20 30 40 in the horizontal form, 5 is the cross delta and the curve is 10 5 20 30 40
  // 0. It is reset to 0 after the first curve.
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

void TType2Interpreter::AlternateCurves(bool horizontalFirst) {
  const std::size_t count = fStack.size();
  // Other counts do not divide into curves, so they draw nothing and only clear the stack.
  if (count % 4 == 0 || count % 4 == 1) {
    const std::size_t curves = count / 4;
    bool horizontal = horizontalFirst;
    for (std::size_t c = 0; c < curves; ++c) {
      const std::size_t k = c * 4;
      // With nine operands, the first curve ends exactly along the other axis, and the second
      // takes the ninth operand as its extra end delta.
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

void TType2Interpreter::Flex(std::initializer_list<std::string> points, const std::string& depth) {
  std::vector<std::string> arguments(points);
  arguments.push_back(depth);
  fCommands.push_back(OutlineCommand("t2flex", arguments));
  fStack.clear();
}

void TType2Interpreter::EndChar() {
  // Without a width the operator has no operands or four, so one or five means that a width lies
  // at the bottom.
  CheckWidth(fStack.size() == 1 || fStack.size() == 5);
  if (fStack.size() >= 4) {
    fStack.erase(fStack.begin(), fStack.end() - 4);
    // The offsets and both names are copied out before the stack is cleared, because the
    // components run on this same stack.
    const std::string adx = fStack[0], ady = fStack[1];
    const std::string base = StandardEncodingGlyphName(PDFTextToFloat(fStack[2]));
    const std::string accent = StandardEncodingGlyphName(PDFTextToFloat(fStack[3]));
    fStack.clear();
    if (!base.empty() && !accent.empty()) {
      const std::int32_t fontDict = fContext.CurrentFD;
      // The order matters to readers of the commands: the base outline comes first, then the seac
      // entry with the offset, then the accent. A component may itself be accented, and the level
      // limit ends such nesting.
      RunGlyphProgram(fContext.GetCharString(base));
      Append("seac", {"0", adx, ady});
      RunGlyphProgram(fContext.GetCharString(accent));
      // LocalSubrs chooses its list by CurrentFD, so the enclosing program gets its own value back
      // after the components.
      fContext.CurrentFD = fontDict;
    }
  }
  fCommands.emplace_back("endchar");
}

const TCharStringList& TType2Interpreter::LocalSubrs() const {
  // The list is static because a reference to it is returned. Being empty, it makes every
  // subroutine call fail its range check for a font dict beyond FDSubrs.
  static const TCharStringList kNone;
  const std::int32_t fontDict = fContext.CurrentFD;
  if (fontDict < 0) return fContext.Subrs;
  return static_cast<std::size_t>(fontDict) < fContext.FDSubrs.size()
             ? fContext.FDSubrs[static_cast<std::size_t>(fontDict)]
             : kNone;
}

double TType2Interpreter::NextRandom() {
  // The unsigned state wraps modulo 2^32 and starts from a fixed seed, so a glyph gives the same
  // outline each time.
  fRandomState = fRandomState * 1103515245u + 12345u;
  // The added 1 keeps the result above 0 and at most 1. The first call gives 16839 / 65536, about
  // 0.257.
  return static_cast<double>((fRandomState >> 16) % 65536 + 1) / 65536.0;
}

std::string TType2Interpreter::Operand(std::size_t position) const {
  return position < fStack.size() ? fStack[position] : std::string();
}

std::string TType2Interpreter::Pop() {
  // An empty stack yields an empty text, so operators short of operands continue with 0 and need
  // no checks of their own.
  if (fStack.empty()) return {};
  std::string top = std::move(fStack.back());
  fStack.pop_back();
  return top;
}

}  // namespace pvx
