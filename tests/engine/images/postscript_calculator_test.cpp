// The calculator of type 4 functions: a table of programs evaluated by Ghostscript as the oracle, the
// PostScript semantics it pins down, and programs that must fail cleanly.
#include "engine/images/postscript_calculator.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

#include "engine/core/pdf_structure.h"
#include "tests/engine/images/outside_tools.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

struct TCalculatorCase {
  const char* Program;
  std::vector<double> Inputs;
  std::size_t Outputs;
};

const TCalculatorCase kOracleCases[] = {
    {"{ 2 mul }", {0.3}, 1},
    {"{ exch }", {1, 2}, 2},
    {"{ add }", {0.25, 0.5}, 1},
    {"{ sub }", {0.25, 0.5}, 1},
    {"{ div }", {1, 3}, 1},
    {"{ cvi 5 idiv }", {17.9}, 1},
    {"{ cvi -5 idiv }", {-17.9}, 1},
    {"{ cvi 5 mod }", {-17.2}, 1},
    {"{ neg }", {0.7}, 1},
    {"{ abs }", {-0.7}, 1},
    {"{ sqrt }", {0.49}, 1},
    {"{ ceiling exch floor }", {-2.3, 2.3}, 2},
    {"{ round exch round }", {2.5, -2.5}, 2},
    {"{ round exch round }", {0.49, 3.5}, 2},
    {"{ truncate exch truncate }", {-3.7, 3.7}, 2},
    {"{ cvi exch cvi }", {3.5, -3.5}, 2},
    {"{ cvi cvr 3 div }", {7.2}, 1},
    {"{ sin exch cos }", {60, 30}, 2},
    {"{ 360 mul sin }", {0.3}, 1},
    {"{ atan }", {1, 1}, 1},
    {"{ atan }", {0, -1}, 1},
    {"{ atan }", {-1, 0}, 1},
    {"{ exp }", {2, 0.5}, 1},
    {"{ exp }", {-2, 3}, 1},
    {"{ ln exch log }", {1000, 2.718281828}, 2},
    {"{ gt { 1 } { 0 } ifelse }", {0.3, 0.2}, 1},
    {"{ 2 copy gt { exch } if pop }", {0.3, 0.7}, 1},
    {"{ 2 copy gt { exch } if pop }", {0.9, 0.7}, 1},
    {"{ dup 0.5 le { 2 mul } { 1 exch sub 2 mul } ifelse }", {0.3}, 1},
    {"{ dup 0.5 le { 2 mul } { 1 exch sub 2 mul } ifelse }", {0.8}, 1},
    {"{ cvi exch cvi 2 copy and 3 1 roll 2 copy or 3 1 roll xor }", {12, 10}, 3},
    {"{ cvi dup 3 bitshift exch -2 bitshift }", {20}, 2},
    {"{ cvi not }", {5}, 1},
    {"{ 0.5 gt not { 1 } { 0 } ifelse }", {0.3}, 1},
    {"{ 0.2 gt exch 0.5 lt and { 1 } { 0 } ifelse }", {0.3, 0.4}, 1},
    {"{ 0.2 gt exch 0.5 lt xor { 1 } { 0 } ifelse }", {0.3, 0.4}, 1},
    {"{ 1 2 3 3 1 roll }", {}, 3},
    {"{ 3 -1 roll }", {1, 2, 3}, 3},
    {"{ 5 2 roll }", {1, 2, 3, 4, 5}, 5},
    {"{ 2 index }", {1, 2, 3}, 4},
    {"{ 2 copy }", {1, 2}, 4},
    {"{ dup mul pop }", {1, 2}, 1},
    {"{ dup 0.5 lt { dup 0.25 lt { pop 0 } { pop 1 } ifelse } { 0.75 lt { 2 } { 3 } ifelse } ifelse }", {0.1}, 1},
    {"{ dup 0.5 lt { dup 0.25 lt { pop 0 } { pop 1 } ifelse } { 0.75 lt { 2 } { 3 } ifelse } ifelse }", {0.3}, 1},
    {"{ dup 0.5 lt { dup 0.25 lt { pop 0 } { pop 1 } ifelse } { 0.75 lt { 2 } { 3 } ifelse } ifelse }", {0.6}, 1},
    {"{ dup 0.5 lt { dup 0.25 lt { pop 0 } { pop 1 } ifelse } { 0.75 lt { 2 } { 3 } ifelse } ifelse }", {0.9}, 1},
    {"{ 1 eq { 1 } { 0 } ifelse }", {1}, 1},
    {"{ dup 0.5 ne exch 0.5 ge and { 1 } { 0 } ifelse }", {0.75}, 1},
    {"{ dup 0.8 mul exch dup 0.1 mul exch 0.3 mul }", {0.5}, 3},
    {"{ pop 2147483647 1 add }", {0}, 1},
    {"{ 1 2 gt { 5 } { 7 } ifelse }", {}, 1},
    {"{ true { 3 } if }", {}, 1},
    {"{ false not { 3 } if }", {}, 1},
    {"{ 16#FF 1.5e1 add }", {}, 1},
};

// A PostScript literal for an input: always a real, as a function's inputs are.
std::string RealText(double value) {
  std::ostringstream text;
  text.precision(17);
  text << value;
  std::string result = text.str();
  if (result.find_first_of(".e") == std::string::npos) result += ".0";
  return result;
}

// Ghostscript's results per case: the stack from bottom to top, or nothing when the program raised an error.
std::map<std::size_t, std::vector<std::string>> GhostscriptResults() {
  test::TTempDir folder;
  std::string program;
  for (std::size_t i = 0; i < std::size(kOracleCases); ++i) {
    std::string inputs;
    for (double input : kOracleCases[i].Inputs) inputs += RealText(input) + " ";
    program += "clear (CASE " + std::to_string(i) + ") = " + inputs + kOracleCases[i].Program +
               " stopped { (ERROR) = } { count array astore { == } forall } ifelse\n";
  }
  program += "quit\n";
  test::WriteFileBytes(folder.File("cases.ps"), program);
  const test::TCommandResult result =
      test::RunCommand("gs -q -dNODISPLAY -dNOSAFER -dBATCH " + test::ShellQuote(folder.File("cases.ps")));
  std::map<std::size_t, std::vector<std::string>> stacks;
  std::istringstream lines(result.Output);
  std::string line;
  std::size_t current = 0;
  bool failed = false;
  while (std::getline(lines, line)) {
    if (line.starts_with("CASE ")) {
      current = std::stoul(line.substr(5));
      stacks[current];
      failed = false;
    } else if (line == "ERROR") {
      failed = true;
      stacks.erase(current);
    } else if (!failed) {
      stacks[current].push_back(line);
    }
  }
  return stacks;
}

TEST(PostScriptCalculatorTest, ProgramsAgreeWithGhostscript) {
  if (!test::HaveTool("gs")) GTEST_SKIP() << "Ghostscript is not installed";
  const auto stacks = GhostscriptResults();
  ASSERT_FALSE(stacks.empty());
  for (std::size_t i = 0; i < std::size(kOracleCases); ++i) {
    const TCalculatorCase& test = kOracleCases[i];
    SCOPED_TRACE(test.Program);
    TPostScriptCalculator calculator;
    ASSERT_TRUE(calculator.Compile(test.Program));
    std::vector<double> ours;
    const bool ran = calculator.Run(test.Inputs, test.Outputs, ours);
    const auto theirs = stacks.find(i);
    ASSERT_NE(theirs, stacks.end()) << "Ghostscript raised an error";
    ASSERT_TRUE(ran);
    ASSERT_GE(theirs->second.size(), test.Outputs);
    for (std::size_t j = 0; j < test.Outputs; ++j) {
      const std::string& text = theirs->second[theirs->second.size() - test.Outputs + j];
      double value = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      ASSERT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
      // Ghostscript computes in single precision: agreement is to 1e-6 of the magnitude.
      EXPECT_NEAR(ours[j], value, 1e-6 * std::max(1.0, std::fabs(value))) << "output " << j;
    }
  }
}

// What PostScript defines and a careless calculator gets wrong, with the results fixed here.
TEST(PostScriptCalculatorTest, FollowsPostScriptSemantics) {
  struct TCase {
    const char* Program;
    std::vector<double> Inputs;
    std::vector<double> Expected;
  } const cases[] = {
      {"{ 3.5 cvi }", {}, {3}},  // cvi truncates
      {"{ -3.5 cvi }", {}, {-3}},
      {"{ 2.5 round }", {}, {3}},  // round takes halves up
      {"{ -2.5 round }", {}, {-2}},
      {"{ 0.49999999999999994 round }", {}, {0}},
      {"{ -3.7 truncate }", {}, {-3}},
      {"{ 1 1 atan }", {}, {45}},
      {"{ 0 -1 atan }", {}, {180}},
      {"{ 8 -1 bitshift }", {}, {4}},
      {"{ 1 31 bitshift }", {}, {-2147483648.0}},  // 32-bit integers
      {"{ -8 -1 bitshift }", {}, {2147483644}},    // zeros shift in
      {"{ 1 32 bitshift }", {}, {0}},
      {"{ 5 not }", {}, {-6}},                       // bitwise on integers
      {"{ true not { 1 } { 0 } ifelse }", {}, {0}},  // logical on booleans
      {"{ false not { 3 } if }", {}, {3}},
      {"{ 7 2 idiv -7 2 mod }", {}, {3, -1}},
      {"{ 2147483647 1 add }", {}, {2147483648.0}},  // integer overflow becomes a real
      {"{ -2147483648 neg }", {}, {2147483648.0}},
      {"{ 1 2 3 4 2 copy }", {}, {1, 2, 3, 4, 3, 4}},
      {"{ 1 2 3 4 4 -1 roll }", {}, {2, 3, 4, 1}},
      {"{ 1 2 3 3 4 roll }", {}, {3, 1, 2}},  // rolls by j mod n
      {"{ 1 2 2 0 roll 0 copy }", {}, {1, 2}},
      {"{ 1 1.0 eq { 1 } { 0 } ifelse true 1 eq { 1 } { 0 } ifelse }", {}, {1, 0}},  // typed booleans
      {"{ % a comment { }\n 4 }", {}, {4}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Program);
    TPostScriptCalculator calculator;
    ASSERT_TRUE(calculator.Compile(test.Program));
    std::vector<double> results;
    ASSERT_TRUE(calculator.Run(test.Inputs, test.Expected.size(), results));
    EXPECT_EQ(results, test.Expected);
  }
}

// Run-time errors end the evaluation: the calculator reports failure instead of crashing or inventing values.
TEST(PostScriptCalculatorTest, ErrorsFailTheEvaluation) {
  const char* const programs[] = {
      "{ 1 0 div }",      "{ 1 0 idiv }",
      "{ 1 0 mod }",      "{ -1 sqrt }",
      "{ 0 ln }",         "{ -1 log }",
      "{ 0 0 atan }",     "{ -8 0.5 exp }",
      "{ 0 -1 exp }",     "{ pop }",
      "{ exch }",         "{ add }",
      "{ 1 index }",      "{ 1 -1 index }",
      "{ 1 3 copy }",     "{ 1 2 3 roll }",
      "{ 1.5 2 idiv }",   "{ 1.5 2 and }",
      "{ true 1 and }",   "{ 1.5 not }",
      "{ true 1 add }",   "{ 1 { 2 } if }",
      "{ 0.5 { 2 } if }", "{ 1e10 cvi }",
      "{ true 2 gt }",    "{ 1 2 bitshift 0.5 bitshift }",
  };
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    TPostScriptCalculator calculator;
    ASSERT_TRUE(calculator.Compile(program));
    std::vector<double> results;
    EXPECT_FALSE(calculator.Run({}, 1, results));
  }
  // Too few results, a boolean where a number is due, and a stack pushed past its limit of 100.
  TPostScriptCalculator calculator;
  std::vector<double> results;
  ASSERT_TRUE(calculator.Compile("{ 1 }"));
  EXPECT_FALSE(calculator.Run({}, 2, results));
  ASSERT_TRUE(calculator.Compile("{ true }"));
  EXPECT_FALSE(calculator.Run({}, 1, results));
  std::string pushes = "{";
  for (int i = 0; i < 101; ++i) pushes += " 1";
  ASSERT_TRUE(calculator.Compile(pushes + " }"));
  EXPECT_FALSE(calculator.Run({}, 1, results));
  ASSERT_TRUE(calculator.Compile("{ 50 copy 50 copy }"));
  std::vector<double> inputs(50, 1.0);
  EXPECT_FALSE(calculator.Run(inputs, 1, results));
}

TEST(PostScriptCalculatorTest, MalformedProgramsDoNotCompile) {
  const char* const programs[] = {
      "{ 1 2 foo }",      "{ 1 2 add", "{ { 1 } }",     "{ { 1 } 2 if }", "{ true { 1 } { 2 } { 3 } ifelse }",
      "{ { 1 } ifelse }", "{ 1.2.3 }", "{ 1e }",        "{ 16#ZZ }",      "{ -inf }",
      "{ (text) }",       "{ ADD }",   "{ 1 --2 add }", "2 3 add",        "",
  };
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    TPostScriptCalculator calculator;
    EXPECT_FALSE(calculator.Compile(program));
  }
  // Procedures nested deeper than the compiler follows, and a long flat program, both handled.
  std::string deep(100000, '{');
  TPostScriptCalculator calculator;
  EXPECT_FALSE(calculator.Compile(deep));
  std::string longProgram = "{";
  for (int i = 0; i < 100000; ++i) longProgram += " 1 pop";
  longProgram += " 2 }";
  ASSERT_TRUE(calculator.Compile(longProgram));
  std::vector<double> results;
  ASSERT_TRUE(calculator.Run({}, 1, results));
  EXPECT_EQ(results[0], 2);
}

TPDFStream* Type4Stream(TPDFStructure& structure, const std::string& entries, const std::string& program) {
  auto* dictionary = pdf_cast<TPDFDictionary>(structure.ParseObject("<< /FunctionType 4 " + entries + " >>"));
  return structure.NewStreamFrom(program, dictionary);
}

TEST(PostScriptCalculatorTest, Type4FunctionsClipAndStartFresh) {
  TPDFStructure structure;
  // Inputs are clipped to Domain and outputs to Range.
  auto function = TPDFFunction::CreateFunction(
      Type4Stream(structure, "/Domain [0 1] /Range [0 1 -1 0.5]", "{ dup 3 mul exch neg }"), nullptr);
  ASSERT_TRUE(function);
  TPDFDoubleArray outputs;
  EXPECT_TRUE(function->Evaluate({0.1}, outputs));
  EXPECT_NEAR(outputs[0], 0.3, 1e-12);
  EXPECT_NEAR(outputs[1], -0.1, 1e-12);
  EXPECT_TRUE(function->Evaluate({2}, outputs));
  EXPECT_EQ(outputs, (TPDFDoubleArray{1, -1}));
  EXPECT_TRUE(function->Evaluate({-1}, outputs));
  EXPECT_EQ(outputs, (TPDFDoubleArray{0, 0}));

  // A program that leaves values behind does not grow the stack of later evaluations.
  auto leaving =
      TPDFFunction::CreateFunction(Type4Stream(structure, "/Domain [0 1] /Range [0 1]", "{ dup dup }"), nullptr);
  ASSERT_TRUE(leaving);
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(leaving->Evaluate({0.5}, outputs)) << i;
  EXPECT_EQ(outputs, (TPDFDoubleArray{0.5}));

  // A failing program gives the Range minimums.
  auto failing = TPDFFunction::CreateFunction(
      Type4Stream(structure, "/Domain [0 1] /Range [0.2 1 0.4 1]", "{ 0 div dup }"), nullptr);
  ASSERT_TRUE(failing);
  EXPECT_FALSE(failing->Evaluate({0.5}, outputs));
  EXPECT_EQ(outputs, (TPDFDoubleArray{0.2, 0.4}));

  // No Range, no program, or a malformed one: no function.
  EXPECT_FALSE(TPDFFunction::CreateFunction(Type4Stream(structure, "/Domain [0 1]", "{ 2 mul }"), nullptr));
  EXPECT_FALSE(TPDFFunction::CreateFunction(Type4Stream(structure, "/Domain [0 1] /Range [0 1]", ""), nullptr));
  EXPECT_FALSE(TPDFFunction::CreateFunction(Type4Stream(structure, "/Domain [0 1] /Range [0 1]", "{ 2 mul"), nullptr));
  EXPECT_FALSE(
      TPDFFunction::CreateFunction(structure.ParseObject("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>"), nullptr));
}

}  // namespace
}  // namespace pvx
