// The Type 2 charstring interpreter (CFF glyphs). Path operators become the relative command entries of the
// outliner, with their operands copied as texts; the advance width is recognised on the stack and kept in the
// leading hsbw entry; arithmetic and storage operators compute on the operand stack. One object interprets one
// glyph.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/fonts/charstring_context.h"

namespace pvx {

class TType2Interpreter {
public:
  explicit TType2Interpreter(TCharStringContext& context) : fContext(context), fCommands(context.Commands) {}

  // Fills Commands with "hsbw(0,width)" and the entries of the glyph's charstring; false when it has none.
  bool BuildType2Commands(std::string_view glyphKey);

private:
  static constexpr std::size_t kTransientArraySize = 33;
  static constexpr double kFlexDepth = 50;

  // Whether the advance width may still be on the stack, and the stems declared so far. Subroutines share
  // their caller's context: the width and the stems a hint mask counts belong to the whole glyph program.
  struct THintContext {
    bool WidthPending = true;
    std::int32_t StemCount = 0;
  };

  // One program with hint state of its own: the glyph's charstring or an accent component.
  void RunGlyphProgram(std::string_view program);
  void RunType2CharString(std::string_view program);
  void Walk(std::string_view program);
  void Operator(std::uint8_t code);
  void Escape(std::uint8_t code);
  // The width is the extra operand at the bottom, found at most once per glyph program.
  void CheckWidth(bool found);
  void Stems(std::string_view name);
  // The number of mask bytes that follow the operator, within what is left of the program.
  std::size_t HintMask(bool counter, std::size_t left);
  // Lines that alternate between horizontal and vertical, one operand each.
  void AlternateLines(bool horizontalFirst);
  // Groups of six; fewer left stay on the stack.
  void RRCurveTo();
  void Curve(std::size_t k);
  // vvcurveto and hhcurveto: an odd count's first operand is the first curve's cross delta.
  void ParallelCurves(bool horizontal);
  // vhcurveto and hvcurveto: curves of four operands that alternate their starting direction; an odd count's
  // last operand is the final delta of the last curve.
  void AlternateCurves(bool horizontalFirst);
  void Flex(std::initializer_list<std::string> points, const std::string& depth = CharStringNumberText(kFlexDepth));
  // endchar with four operands (more: the bottom ones, the width first, are dropped) builds an accented glyph
  // from two glyphs of the Standard Encoding, the accent placed at (adx, ady).
  void EndChar();
  const TCharStringList& LocalSubrs() const;
  double NextRandom();
  // The operand at a position from the bottom, empty (read as 0) beyond the stack.
  std::string Operand(std::size_t position) const;
  std::string Pop();
  void Push(std::string text) { fStack.push_back(std::move(text)); }
  void PushNumber(double value) { Push(CharStringNumberText(value)); }

  template <class Arguments>
  void Append(std::string_view name, const Arguments& arguments) {
    fCommands.push_back(OutlineCommand(name, arguments));
  }
  void Append(std::string_view name, std::initializer_list<std::string> arguments) {
    fCommands.push_back(OutlineCommand(name, arguments));
  }

  TCharStringContext& fContext;
  std::vector<std::string>& fCommands;
  std::vector<std::string> fStack;
  std::array<std::string, kTransientArraySize> fTransientArray;
  std::vector<THintContext> fHintContexts;
  std::size_t fLevel = 0;
  std::int64_t fBudget = kMaxGlyphProgramBytes;
  std::uint32_t fRandomState = 1;
};

}  // namespace pvx
