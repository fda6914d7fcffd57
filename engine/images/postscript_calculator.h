// The PostScript calculator of type 4 functions: the program is compiled once into a flat list of
// instructions with forward jumps for if and ifelse, then run on a fresh stack for every evaluation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/images/pdf_function.h"

namespace pvx {

// The compiled form of a calculator program: the operators, number pushes, and the jumps that if and ifelse
// become (JumpUnless pops a boolean and skips when it is false).
enum class TPSOperator : std::uint8_t {
  PushInteger,
  PushReal,
  JumpUnless,
  Jump,
  Abs,
  Add,
  Atan,
  Ceiling,
  Cos,
  Cvi,
  Cvr,
  Div,
  Exp,
  Floor,
  Idiv,
  Ln,
  Log,
  Mod,
  Mul,
  Neg,
  Round,
  Sin,
  Sqrt,
  Sub,
  Truncate,
  And,
  Bitshift,
  Eq,
  False,
  Ge,
  Gt,
  Le,
  Lt,
  Ne,
  Not,
  Or,
  True,
  Xor,
  Copy,
  Dup,
  Exch,
  Index,
  Pop,
  Roll
};

struct TPSInstruction {
  TPSOperator Operator;
  std::int32_t Integer = 0;  // the integer pushed, or how many instructions a jump skips
  double Real = 0;           // the real pushed
};

class TPostScriptCalculator {
public:
  // False for a text that is no calculator program: an unknown operator, a malformed number, unbalanced
  // braces, a procedure that no if or ifelse takes, or procedures nested too deeply. The program is one
  // procedure in braces; anything after it is ignored.
  bool Compile(std::string_view text);

  // Runs the program with the inputs pushed as reals and takes count numbers from the top of the stack, the
  // topmost becoming the last. False on any PostScript error (wrong operand type, range error, undefined
  // result, stack underflow or overflow) or when fewer than count numbers are left.
  bool Run(const std::vector<double>& inputs, std::size_t count, std::vector<double>& results) const;

private:
  std::vector<TPSInstruction> fCode;
};

// PostScript calculator: a program of arithmetic, comparison, boolean and stack operators.
class TPDFType4Function final : public TPDFFunction {
public:
  TPDFType4Function(TPDFDictionary* dictionary, std::string data, const TPDFObjectLookupEvent& lookup);
  bool Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) const override;

private:
  TPostScriptCalculator fCalculator;
};

}  // namespace pvx
