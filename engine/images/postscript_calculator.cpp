#include "engine/images/postscript_calculator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

namespace pvx {

namespace {

// The operand stack of a calculator holds at most this many values.
constexpr std::size_t kMaxStackDepth = 100;
// Procedures nest no deeper than this; the compiler recurses once per level.
constexpr int kMaxProcedureNesting = 100;

struct TOperatorName {
  std::string_view Name;
  TPSOperator Operator;
};

constexpr TOperatorName kOperators[] = {
    {"abs", TPSOperator::Abs},
    {"add", TPSOperator::Add},
    {"atan", TPSOperator::Atan},
    {"ceiling", TPSOperator::Ceiling},
    {"cos", TPSOperator::Cos},
    {"cvi", TPSOperator::Cvi},
    {"cvr", TPSOperator::Cvr},
    {"div", TPSOperator::Div},
    {"exp", TPSOperator::Exp},
    {"floor", TPSOperator::Floor},
    {"idiv", TPSOperator::Idiv},
    {"ln", TPSOperator::Ln},
    {"log", TPSOperator::Log},
    {"mod", TPSOperator::Mod},
    {"mul", TPSOperator::Mul},
    {"neg", TPSOperator::Neg},
    {"round", TPSOperator::Round},
    {"sin", TPSOperator::Sin},
    {"sqrt", TPSOperator::Sqrt},
    {"sub", TPSOperator::Sub},
    {"truncate", TPSOperator::Truncate},
    {"and", TPSOperator::And},
    {"bitshift", TPSOperator::Bitshift},
    {"eq", TPSOperator::Eq},
    {"false", TPSOperator::False},
    {"ge", TPSOperator::Ge},
    {"gt", TPSOperator::Gt},
    {"le", TPSOperator::Le},
    {"lt", TPSOperator::Lt},
    {"ne", TPSOperator::Ne},
    {"not", TPSOperator::Not},
    {"or", TPSOperator::Or},
    {"true", TPSOperator::True},
    {"xor", TPSOperator::Xor},
    {"copy", TPSOperator::Copy},
    {"dup", TPSOperator::Dup},
    {"exch", TPSOperator::Exch},
    {"index", TPSOperator::Index},
    {"pop", TPSOperator::Pop},
    {"roll", TPSOperator::Roll},
};

bool IsBlank(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// --- Compiling

class TProgramParser {
public:
  explicit TProgramParser(std::string_view text) : fText(text) {}

  // The next token: "{", "}", or a run of other characters; empty at the end of the text.
  std::string_view NextToken() {
    while (fPosition < fText.size()) {
      const char c = fText[fPosition];
      if (c == '%') {
        while (fPosition < fText.size() && fText[fPosition] != '\n' && fText[fPosition] != '\r') ++fPosition;
      } else if (IsBlank(c)) {
        ++fPosition;
      } else {
        break;
      }
    }
    const std::size_t start = fPosition;
    if (fPosition < fText.size() && (fText[fPosition] == '{' || fText[fPosition] == '}'))
      return fText.substr(fPosition++, 1);
    while (fPosition < fText.size() && !IsBlank(fText[fPosition]) && fText[fPosition] != '{' &&
           fText[fPosition] != '}' && fText[fPosition] != '%')
      ++fPosition;
    return fText.substr(start, fPosition - start);
  }

  // Compiles the tokens up to the closing brace into code. Procedures are collected until the if or ifelse
  // that takes them, which become forward jumps.
  bool ParseProcedure(std::vector<TPSInstruction>& code, int depth) {
    std::vector<std::vector<TPSInstruction>> procedures;
    for (;;) {
      const std::string_view token = NextToken();
      if (token.empty()) return false;
      if (token == "}") return procedures.empty();
      if (token == "{") {
        if (depth >= kMaxProcedureNesting || procedures.size() == 2) return false;
        procedures.emplace_back();
        if (!ParseProcedure(procedures.back(), depth + 1)) return false;
      } else if (token == "if") {
        if (procedures.size() != 1) return false;
        AppendJump(code, TPSOperator::JumpUnless, procedures[0].size());
        code.insert(code.end(), procedures[0].begin(), procedures[0].end());
        procedures.clear();
      } else if (token == "ifelse") {
        if (procedures.size() != 2) return false;
        AppendJump(code, TPSOperator::JumpUnless, procedures[0].size() + 1);
        code.insert(code.end(), procedures[0].begin(), procedures[0].end());
        AppendJump(code, TPSOperator::Jump, procedures[1].size());
        code.insert(code.end(), procedures[1].begin(), procedures[1].end());
        procedures.clear();
      } else {
        TPSInstruction instruction{};
        if (!procedures.empty() || !ParseOperand(token, instruction)) return false;
        code.push_back(instruction);
      }
    }
  }

private:
  static void AppendJump(std::vector<TPSInstruction>& code, TPSOperator jump, std::size_t skip) {
    code.push_back({jump, static_cast<std::int32_t>(skip), 0});
  }

  static bool ParseOperand(std::string_view token, TPSInstruction& instruction) {
    for (const TOperatorName& entry : kOperators) {
      if (entry.Name == token) {
        instruction.Operator = entry.Operator;
        return true;
      }
    }
    return ParseNumber(token, instruction);
  }

  // PostScript number syntax: integers (a decimal one too large for 32 bits becomes a real), reals with a
  // fraction or an exponent, and radix integers such as 16#FF.
  static bool ParseNumber(std::string_view token, TPSInstruction& instruction) {
    const std::size_t hash = token.find('#');
    if (hash != std::string_view::npos) {
      int base = 0;
      std::uint32_t digits = 0;
      const std::string_view baseText = token.substr(0, hash), digitText = token.substr(hash + 1);
      const auto [baseEnd, baseError] = std::from_chars(baseText.data(), baseText.data() + baseText.size(), base);
      if (baseError != std::errc() || baseEnd != baseText.data() + baseText.size() || base < 2 || base > 36 ||
          digitText.empty() || digitText.front() == '-' || digitText.front() == '+')
        return false;
      const auto [end, error] = std::from_chars(digitText.data(), digitText.data() + digitText.size(), digits, base);
      if (error != std::errc() || end != digitText.data() + digitText.size()) return false;
      instruction.Operator = TPSOperator::PushInteger;
      instruction.Integer = static_cast<std::int32_t>(digits);
      return true;
    }
    if (token.find_first_not_of("+-.0123456789eE") != std::string_view::npos) return false;
    if (token.front() == '+') token.remove_prefix(1);
    if (token.empty() || token.front() == '+') return false;
    const char* first = token.data();
    const char* last = token.data() + token.size();
    std::int32_t integer = 0;
    const auto [integerEnd, integerError] = std::from_chars(first, last, integer);
    if (integerError == std::errc() && integerEnd == last) {
      instruction.Operator = TPSOperator::PushInteger;
      instruction.Integer = integer;
      return true;
    }
    double real = 0;
    const auto [realEnd, realError] = std::from_chars(first, last, real);
    if (realError != std::errc() || realEnd != last || !std::isfinite(real)) return false;
    instruction.Operator = TPSOperator::PushReal;
    instruction.Real = real;
    return true;
  }

  std::string_view fText;
  std::size_t fPosition = 0;
};

// --- Running

// A typed operand: integers, reals and booleans are distinct, as in PostScript.
struct TValue {
  enum class TKind : std::uint8_t { Integer, Real, Boolean };
  TKind Kind = TKind::Real;
  std::int32_t Integer = 0;
  double Real = 0;
  bool Boolean = false;

  static TValue MakeInteger(std::int32_t value) { return {TKind::Integer, value, 0, false}; }
  static TValue MakeReal(double value) { return {TKind::Real, 0, value, false}; }
  static TValue MakeBoolean(bool value) { return {TKind::Boolean, 0, 0, value}; }
  // An integer when the exact result fits 32 bits, else the real, as PostScript arithmetic does.
  static TValue MakeNumber(std::int64_t value) {
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
      return MakeInteger(static_cast<std::int32_t>(value));
    return MakeReal(static_cast<double>(value));
  }

  bool IsNumber() const { return Kind != TKind::Boolean; }
  bool IsInteger() const { return Kind == TKind::Integer; }
  double Number() const { return Kind == TKind::Integer ? Integer : Real; }
};

class TMachine {
public:
  bool Push(const TValue& value) {
    if (fStack.size() >= kMaxStackDepth) return false;
    fStack.push_back(value);
    return true;
  }
  bool Pop(TValue& value) {
    if (fStack.empty()) return false;
    value = fStack.back();
    fStack.pop_back();
    return true;
  }
  bool PopNumber(double& value) {
    TValue top;
    if (!Pop(top) || !top.IsNumber()) return false;
    value = top.Number();
    return true;
  }
  bool PopInteger(std::int32_t& value) {
    TValue top;
    if (!Pop(top) || !top.IsInteger()) return false;
    value = top.Integer;
    return true;
  }
  // A real result; one that is not finite is PostScript's undefined result.
  bool PushReal(double value) { return std::isfinite(value) && Push(TValue::MakeReal(value)); }

  bool Execute(const TPSInstruction& instruction, std::size_t& next);
  const std::vector<TValue>& Stack() const { return fStack; }

private:
  bool Arithmetic(TPSOperator op);
  bool UnaryNumber(TPSOperator op);
  bool RealFunction(TPSOperator op);
  bool IntegerOperation(TPSOperator op);
  bool Comparison(TPSOperator op);
  bool Logical(TPSOperator op);
  bool StackOperation(TPSOperator op);

  std::vector<TValue> fStack;
};

bool TMachine::Execute(const TPSInstruction& instruction, std::size_t& next) {
  switch (instruction.Operator) {
    case TPSOperator::PushInteger:
      return Push(TValue::MakeInteger(instruction.Integer));
    case TPSOperator::PushReal:
      return Push(TValue::MakeReal(instruction.Real));
    case TPSOperator::JumpUnless: {
      TValue condition;
      if (!Pop(condition) || condition.Kind != TValue::TKind::Boolean) return false;
      if (!condition.Boolean) next += static_cast<std::size_t>(instruction.Integer);
      return true;
    }
    case TPSOperator::Jump:
      next += static_cast<std::size_t>(instruction.Integer);
      return true;
    case TPSOperator::Add:
    case TPSOperator::Sub:
    case TPSOperator::Mul:
    case TPSOperator::Div:
      return Arithmetic(instruction.Operator);
    case TPSOperator::Abs:
    case TPSOperator::Neg:
    case TPSOperator::Ceiling:
    case TPSOperator::Floor:
    case TPSOperator::Round:
    case TPSOperator::Truncate:
    case TPSOperator::Cvi:
    case TPSOperator::Cvr:
      return UnaryNumber(instruction.Operator);
    case TPSOperator::Sqrt:
    case TPSOperator::Sin:
    case TPSOperator::Cos:
    case TPSOperator::Ln:
    case TPSOperator::Log:
    case TPSOperator::Atan:
    case TPSOperator::Exp:
      return RealFunction(instruction.Operator);
    case TPSOperator::Idiv:
    case TPSOperator::Mod:
    case TPSOperator::Bitshift:
      return IntegerOperation(instruction.Operator);
    case TPSOperator::Eq:
    case TPSOperator::Ne:
    case TPSOperator::Gt:
    case TPSOperator::Ge:
    case TPSOperator::Lt:
    case TPSOperator::Le:
      return Comparison(instruction.Operator);
    case TPSOperator::And:
    case TPSOperator::Or:
    case TPSOperator::Xor:
    case TPSOperator::Not:
    case TPSOperator::True:
    case TPSOperator::False:
      return Logical(instruction.Operator);
    case TPSOperator::Copy:
    case TPSOperator::Dup:
    case TPSOperator::Exch:
    case TPSOperator::Index:
    case TPSOperator::Pop:
    case TPSOperator::Roll:
      return StackOperation(instruction.Operator);
  }
  return false;
}

bool TMachine::Arithmetic(TPSOperator op) {
  TValue b, a;
  if (!Pop(b) || !Pop(a) || !a.IsNumber() || !b.IsNumber()) return false;
  if (op == TPSOperator::Div) return b.Number() != 0 && PushReal(a.Number() / b.Number());
  if (a.IsInteger() && b.IsInteger()) {
    const std::int64_t x = a.Integer, y = b.Integer;
    return Push(TValue::MakeNumber(op == TPSOperator::Add ? x + y : op == TPSOperator::Sub ? x - y : x * y));
  }
  const double x = a.Number(), y = b.Number();
  return PushReal(op == TPSOperator::Add ? x + y : op == TPSOperator::Sub ? x - y : x * y);
}

// Integers stay integers (a result beyond 32 bits becomes a real); reals give integral reals, except cvi,
// which truncates a real to an integer.
bool TMachine::UnaryNumber(TPSOperator op) {
  TValue a;
  if (!Pop(a) || !a.IsNumber()) return false;
  if (op == TPSOperator::Cvr) return PushReal(a.Number());
  if (a.IsInteger()) {
    const std::int64_t x = a.Integer;
    if (op == TPSOperator::Neg) return Push(TValue::MakeNumber(-x));
    if (op == TPSOperator::Abs) return Push(TValue::MakeNumber(x < 0 ? -x : x));
    return Push(a);
  }
  const double x = a.Real;
  switch (op) {
    case TPSOperator::Neg:
      return PushReal(-x);
    case TPSOperator::Abs:
      return PushReal(std::fabs(x));
    case TPSOperator::Ceiling:
      return PushReal(std::ceil(x));
    case TPSOperator::Floor:
      return PushReal(std::floor(x));
    case TPSOperator::Round: {
      // Halves go up (2.5 gives 3, -2.5 gives -2); floor(x + 0.5) would misround the real just below 0.5.
      const double low = std::floor(x);
      return PushReal(x - low >= 0.5 ? low + 1 : low);
    }
    case TPSOperator::Truncate:
      return PushReal(std::trunc(x));
    default: {  // cvi
      const double t = std::trunc(x);
      if (!(t >= std::numeric_limits<std::int32_t>::min() && t <= std::numeric_limits<std::int32_t>::max()))
        return false;
      return Push(TValue::MakeInteger(static_cast<std::int32_t>(t)));
    }
  }
}

bool TMachine::RealFunction(TPSOperator op) {
  constexpr double kDegrees = 180.0 / std::numbers::pi;
  double x = 0, y = 0;
  if (op == TPSOperator::Atan || op == TPSOperator::Exp) {
    if (!PopNumber(y) || !PopNumber(x)) return false;
    if (op == TPSOperator::Atan) {
      // x is the numerator, y the denominator; the angle runs from 0 up to 360 degrees.
      if (x == 0 && y == 0) return false;
      double angle = std::atan2(x, y) * kDegrees;
      if (angle < 0) angle += 360;
      return PushReal(angle >= 360 ? 0 : angle);
    }
    if (x < 0 && y != std::trunc(y)) return false;
    return PushReal(std::pow(x, y));
  }
  if (!PopNumber(x)) return false;
  switch (op) {
    case TPSOperator::Sqrt:
      return x >= 0 && PushReal(std::sqrt(x));
    case TPSOperator::Sin:
      return PushReal(std::sin(std::fmod(x, 360.0) / kDegrees));
    case TPSOperator::Cos:
      return PushReal(std::cos(std::fmod(x, 360.0) / kDegrees));
    case TPSOperator::Ln:
      return x > 0 && PushReal(std::log(x));
    default:  // log
      return x > 0 && PushReal(std::log10(x));
  }
}

bool TMachine::IntegerOperation(TPSOperator op) {
  std::int32_t b = 0, a = 0;
  if (!PopInteger(b) || !PopInteger(a)) return false;
  const std::int64_t x = a, y = b;
  switch (op) {
    case TPSOperator::Idiv:
      return y != 0 && Push(TValue::MakeNumber(x / y));
    case TPSOperator::Mod:
      return y != 0 && Push(TValue::MakeNumber(x % y));
    default: {  // bitshift: 32-bit, bits shifted in are zeros
      const std::uint32_t bits = static_cast<std::uint32_t>(a);
      std::uint32_t shifted = 0;
      if (b >= 0 && b < 32) shifted = bits << b;
      if (b < 0 && b > -32) shifted = bits >> -b;
      return Push(TValue::MakeInteger(static_cast<std::int32_t>(shifted)));
    }
  }
}

bool TMachine::Comparison(TPSOperator op) {
  TValue b, a;
  if (!Pop(b) || !Pop(a)) return false;
  if (op == TPSOperator::Eq || op == TPSOperator::Ne) {
    bool equal = false;
    if (a.IsNumber() && b.IsNumber()) equal = a.Number() == b.Number();
    if (!a.IsNumber() && !b.IsNumber()) equal = a.Boolean == b.Boolean;
    return Push(TValue::MakeBoolean(equal == (op == TPSOperator::Eq)));
  }
  if (!a.IsNumber() || !b.IsNumber()) return false;
  const double x = a.Number(), y = b.Number();
  const bool result = op == TPSOperator::Gt   ? x > y
                      : op == TPSOperator::Ge ? x >= y
                      : op == TPSOperator::Lt ? x < y
                                              : x <= y;
  return Push(TValue::MakeBoolean(result));
}

// Logical on booleans, bitwise on integers; a mix, or a real, is a type error.
bool TMachine::Logical(TPSOperator op) {
  if (op == TPSOperator::True || op == TPSOperator::False) return Push(TValue::MakeBoolean(op == TPSOperator::True));
  TValue b;
  if (!Pop(b)) return false;
  if (op == TPSOperator::Not) {
    if (b.Kind == TValue::TKind::Boolean) return Push(TValue::MakeBoolean(!b.Boolean));
    return b.IsInteger() && Push(TValue::MakeInteger(~b.Integer));
  }
  TValue a;
  if (!Pop(a) || a.Kind != b.Kind || a.Kind == TValue::TKind::Real) return false;
  if (a.Kind == TValue::TKind::Boolean) {
    const bool result = op == TPSOperator::And  ? a.Boolean && b.Boolean
                        : op == TPSOperator::Or ? a.Boolean || b.Boolean
                                                : a.Boolean != b.Boolean;
    return Push(TValue::MakeBoolean(result));
  }
  const std::int32_t result = op == TPSOperator::And  ? a.Integer & b.Integer
                              : op == TPSOperator::Or ? a.Integer | b.Integer
                                                      : a.Integer ^ b.Integer;
  return Push(TValue::MakeInteger(result));
}

bool TMachine::StackOperation(TPSOperator op) {
  TValue a;
  switch (op) {
    case TPSOperator::Pop:
      return Pop(a);
    case TPSOperator::Dup:
      return !fStack.empty() && Push(fStack.back());
    case TPSOperator::Exch:
      if (fStack.size() < 2) return false;
      std::swap(fStack[fStack.size() - 1], fStack[fStack.size() - 2]);
      return true;
    case TPSOperator::Copy: {
      std::int32_t n = 0;
      if (!PopInteger(n) || n < 0 || static_cast<std::size_t>(n) > fStack.size()) return false;
      const std::size_t first = fStack.size() - static_cast<std::size_t>(n);
      for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
        if (!Push(fStack[first + i])) return false;
      return true;
    }
    case TPSOperator::Index: {
      std::int32_t n = 0;
      if (!PopInteger(n) || n < 0 || static_cast<std::size_t>(n) >= fStack.size()) return false;
      return Push(fStack[fStack.size() - 1 - static_cast<std::size_t>(n)]);
    }
    default: {  // roll: a positive j moves the top values down
      std::int32_t j = 0, n = 0;
      if (!PopInteger(j) || !PopInteger(n) || n < 0 || static_cast<std::size_t>(n) > fStack.size()) return false;
      if (n == 0) return true;
      const std::int64_t shift = ((static_cast<std::int64_t>(j) % n) + n) % n;
      std::rotate(fStack.end() - n, fStack.end() - shift, fStack.end());
      return true;
    }
  }
}

}  // namespace

// --- TPostScriptCalculator

bool TPostScriptCalculator::Compile(std::string_view text) {
  fCode.clear();
  TProgramParser parser(text);
  const bool compiled = parser.NextToken() == "{" && parser.ParseProcedure(fCode, 1);
  if (!compiled) fCode.clear();
  return compiled;
}

bool TPostScriptCalculator::Run(const std::vector<double>& inputs, std::size_t count,
                                std::vector<double>& results) const {
  TMachine machine;
  for (double input : inputs)
    if (!machine.PushReal(input)) return false;
  for (std::size_t next = 0; next < fCode.size();) {
    const TPSInstruction& instruction = fCode[next++];
    if (!machine.Execute(instruction, next)) return false;
  }
  const std::vector<TValue>& stack = machine.Stack();
  if (stack.size() < count) return false;
  results.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const TValue& value = stack[stack.size() - count + i];
    if (!value.IsNumber()) return false;
    results[i] = value.Number();
  }
  return true;
}

// --- TPDFType4Function

TPDFType4Function::TPDFType4Function(TPDFDictionary* dictionary, std::string data, const TPDFObjectLookupEvent& lookup)
    : TPDFFunction(dictionary, std::move(data), lookup) {
  fUsable = fUsable && fOutputCount > 0 && fCalculator.Compile(fData);
  fSampleCount = kSmoothSampleCount;
}

bool TPDFType4Function::Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) const {
  TPDFDoubleArray x;
  if (!ClipInputs(inputs, x) || !fCalculator.Run(x, static_cast<std::size_t>(fOutputCount), outputs))
    return Fail(outputs);
  ClipToRange(outputs);
  return true;
}

}  // namespace pvx
