// The Type 1 charstring interpreter. The context's command list is both the operand stack and the output:
// numbers are appended as texts, operators take their operands from its end and append their command entry.
// Only div computes anything; the outliner adds the coordinates up. One object interprets one glyph.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/fonts/charstring_context.h"

namespace pvx {

class TType1Interpreter {
public:
  explicit TType1Interpreter(TCharStringContext& context) : fContext(context), fCommands(context.Commands) {}

  // Clears Commands, fetches the glyph's charstring and runs it deciphered; false when that is empty.
  bool BuildType1Commands(std::string_view glyphKey);
  // Runs one deciphered program (the glyph's own, a subroutine or an accent component) on the current state.
  void RunType1CharString(std::string_view program);

private:
  // Takes a stored charstring's length from the glyph's budget; false when the budget cannot pay it.
  bool Charge(std::string_view charString);
  void RunStored(std::string_view charString);
  std::string Decipher(std::string_view charString) const;
  void Walk(std::string_view program);
  void Operator(std::uint8_t code);
  void Escape(std::uint8_t code);
  void CallOtherSubr(double number);
  // Inside a flex the moves are its points and draw nothing.
  void MoveTo(const std::string& dx, const std::string& dy);
  void CallSubr(const std::string& numberText);
  void Seac(const std::string& asb, const std::string& adx, const std::string& ady, const std::string& bchar,
            const std::string& achar);
  // The last entry when it is an operand; an empty text (read as 0) otherwise, so that an operator short of
  // operands never swallows a command entry that is already in the list.
  std::string Take();
  void PushInteger(std::int64_t value) { fCommands.push_back(std::to_string(value)); }

  template <class Arguments>
  void Append(std::string_view name, const Arguments& arguments) {
    fCommands.push_back(OutlineCommand(name, arguments));
  }
  void Append(std::string_view name, std::initializer_list<std::string> arguments) {
    fCommands.push_back(OutlineCommand(name, arguments));
  }

  static constexpr std::int32_t kFlexPoints = 7;

  TCharStringContext& fContext;
  std::vector<std::string>& fCommands;
  std::vector<std::string> fOtherSubrResults;
  std::int32_t fDepth = 0;
  std::int64_t fBudget = kMaxGlyphProgramBytes;
  bool fInFlex = false;
  std::int32_t fFlexCount = 0;
  std::array<std::pair<std::string, std::string>, kFlexPoints> fFlexPoints;
};

}  // namespace pvx
