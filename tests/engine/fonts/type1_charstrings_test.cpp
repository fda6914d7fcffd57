// The Type 1 charstring interpreter: the command lists it writes for operators, subroutines, flex, hint
// replacement and accented glyphs, and its bounds.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/fonts/type1_cff_outliner.h"
#include "tests/engine/fonts/type1_cff_test_support.h"

namespace pvx {
namespace {

using test::Op;
using test::T1;
using TList = std::vector<std::string>;

enum : std::int32_t {
  kHstem = 1,
  kVstem = 3,
  kVmoveto = 4,
  kRlineto = 5,
  kHlineto = 6,
  kVlineto = 7,
  kRrcurveto = 8,
  kClosepath = 9,
  kCallsubr = 10,
  kHsbw = 13,
  kEndchar = 14,
  kRmoveto = 21,
  kHmoveto = 22,
  kVhcurveto = 30,
  kHvcurveto = 31,
  kDotsection = 1200,
  kVstem3 = 1201,
  kSeac = 1206,
  kSbw = 1207,
  kDiv = 1212,
  kCallothersubr = 1216,
  kPop = 1217,
  kSetcurrentpoint = 1233,
};

// A decoder whose charstrings and subroutines are stored plain (lenIV -1).
struct TPlainFont {
  TPDFType1Decoder Decoder;
  TPlainFont() { Decoder.LenIV = -1; }

  void Subr(std::int32_t number, std::string program) {
    Decoder.Subrs.push_back(std::move(program));
    Decoder.SubrNumbers.push_back(number);
  }
  TList Run(const std::string& program) {
    Decoder.AddGlyph("g", program);
    EXPECT_TRUE(Decoder.BuildType1Commands("g"));
    return Decoder.Commands;
  }
};

TList Commands(const std::string& program) { return TPlainFont().Run(program); }

TEST(Type1CharStrings, OperatorsWriteTheirEntries) {
  struct TCase {
    const char* Name;
    std::string Program;
    TList Expected;
  };
  const TCase cases[] = {
      {"a closed line",
       T1({20, 500}) + Op(kHsbw) + T1({0, 10}) + Op(kRmoveto) + T1({100}) + Op(kHlineto) + T1({50}) + Op(kVlineto) +
           Op(kClosepath) + Op(kEndchar),
       {"hsbw(20,500)", "rmoveto(0,10)", "rlineto(100,0)", "rlineto(0,50)", "closepath", "endchar"}},
      {"moves and curves",
       T1({5}) + Op(kHmoveto) + T1({6}) + Op(kVmoveto) + T1({1, 2, 3, 4, 5, 6}) + Op(kRrcurveto) + T1({1, 2, 3, 4}) +
           Op(kVhcurveto) + T1({1, 2, 3, 4}) + Op(kHvcurveto),
       {"rmoveto(5,0)", "rmoveto(0,6)", "rrcurveto(1,2,3,4,5,6)", "rrcurveto(0,1,2,3,4,0)", "rrcurveto(1,0,2,3,0,4)"}},
      {"hints; the operands of vstem3 stay",
       T1({10, 20}) + Op(kHstem) + T1({30, 40}) + Op(kVstem) + Op(kDotsection) + T1({1, 2, 3, 4, 5, 6}) + Op(kVstem3),
       {"hstem(10,20)", "vstem(30,40)", "dotsection", "1", "2", "3", "4", "5", "6", "vstem3"}},
      {"sbw and setcurrentpoint",
       T1({1, 2, 600, 0}) + Op(kSbw) + T1({70, 80}) + Op(kSetcurrentpoint),
       {"sbw(1,2,600,0)", "setcurrentpoint(70,80)"}},
      {"div",
       T1({1, 3}) + Op(kDiv) + T1({5, 0}) + Op(kDiv) + T1({600, 2}) + Op(kDiv) + T1({0}) + Op(kRmoveto),
       {"0.333333", "0", "rmoveto(300,0)"}},
      {"all number forms",
       T1({-107, 107, 108, -1131, 1132, -100000}),
       {"-107", "107", "108", "-1131", "1132", "-100000"}},
      {"a number cut off by the end is dropped", T1({1}) + "\xf7", {"1"}},
      {"unknown codes leave their operands", T1({1, 2}) + Op(15) + Op(1299), {"1", "2"}},
      // An operator short of operands reads 0 for the missing ones and never takes a command entry as one.
      {"short operands", T1({0, 500}) + Op(kHsbw) + T1({5}) + Op(kRlineto), {"hsbw(0,500)", "rlineto(,5)"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Commands(c.Program), c.Expected) << c.Name;
}

std::string FlexProgram(int points) {
  std::string program = T1({0, 500}) + Op(kHsbw) + T1({0, 0}) + Op(kRmoveto) + T1({0, 1}) + Op(kCallothersubr);
  for (int i = 0; i < points; ++i) program += T1({10 + i, i}) + Op(kRmoveto) + T1({0, 2}) + Op(kCallothersubr);
  return program + T1({50, 400, 30, 3, 0}) + Op(kCallothersubr) + Op(kPop) + Op(kPop) + Op(kSetcurrentpoint) +
         Op(kEndchar);
}

TEST(Type1CharStrings, FlexBecomesOneEntryWithSevenPoints) {
  EXPECT_EQ(Commands(FlexProgram(7)), (TList{"hsbw(0,500)", "rmoveto(0,0)", "flex(10,0,11,1,12,2,13,3,14,4,15,5,16,6)",
                                             "setcurrentpoint(400,30)", "endchar"}));
  // With six points the flex draws nothing, and its moves leave nothing either.
  EXPECT_EQ(Commands(FlexProgram(6)), (TList{"hsbw(0,500)", "rmoveto(0,0)", "setcurrentpoint(400,30)", "endchar"}));
}

TEST(Type1CharStrings, HintReplacementRunsSubroutineThree) {
  TPlainFont font;
  font.Subr(3, T1({7, 8}) + Op(kHstem));
  font.Subr(5, T1({99, 99}) + Op(kHstem));
  EXPECT_EQ(font.Run(T1({5, 1, 3}) + Op(kCallothersubr) + Op(kPop) + Op(kCallsubr)), (TList{"5", "hstem(7,8)"}));
}

TEST(Type1CharStrings, SubroutinesAreFoundByTheirNumber) {
  TPlainFont font;
  font.Subr(9, T1({1, 0}) + Op(kRlineto));
  EXPECT_EQ(font.Run(T1({9}) + Op(kCallsubr) + T1({0}) + Op(kCallsubr)), (TList{"rlineto(1,0)"}));
}

TEST(Type1CharStrings, SelfCallingSubroutinesStopAtNineteenLevels) {
  TPlainFont font;
  font.Subr(0, T1({1, 0}) + Op(kRlineto) + T1({0}) + Op(kCallsubr));
  const TList commands = font.Run(T1({0}) + Op(kCallsubr) + Op(kEndchar));
  // The glyph's own program is the first level, so eighteen subroutine levels run.
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "rlineto(1,0)"), 18);
  EXPECT_EQ(commands.back(), "endchar");
}

TEST(Type1CharStrings, SubroutinesThatFanOutStopAtTheGlyphBudget) {
  TPlainFont font;
  // Sixteen levels that each call the next twice: 65536 calls of the last one without a budget.
  for (int i = 0; i < 16; ++i) font.Subr(i, T1({i + 1}) + Op(kCallsubr) + T1({i + 1}) + Op(kCallsubr));
  font.Subr(16, T1({1, 0}) + Op(kRlineto));
  const TList commands = font.Run(T1({0}) + Op(kCallsubr) + Op(kEndchar));
  const auto lines = std::count(commands.begin(), commands.end(), "rlineto(1,0)");
  EXPECT_GT(lines, 0);
  EXPECT_LT(lines, 1 << 16);
  EXPECT_EQ(commands.back(), "endchar");
}

TEST(Type1CharStrings, LenIVDecidesTheLeadBytes) {
  const std::string program = T1({3, 4}) + Op(kRmoveto);
  struct TCase {
    std::int32_t LenIV;
    std::string Stored;
  };
  const TCase cases[] = {
      {4, test::Type1Encrypt(program, 4330, 4)},
      {0, test::Type1Encrypt(program, 4330, 0)},
      {-1, program},
  };
  for (const TCase& c : cases) {
    TPDFType1Decoder decoder;
    decoder.LenIV = c.LenIV;
    decoder.AddGlyph("g", c.Stored);
    EXPECT_TRUE(decoder.BuildType1Commands("g")) << c.LenIV;
    EXPECT_EQ(decoder.Commands, (TList{"rmoveto(3,4)"})) << c.LenIV;
  }
  // A charstring shorter than its lead bytes is no glyph.
  TPDFType1Decoder decoder;
  decoder.AddGlyph("g", "ab");
  EXPECT_FALSE(decoder.BuildType1Commands("g"));
  EXPECT_TRUE(decoder.Commands.empty());
}

TEST(Type1CharStrings, SeacRunsTheBaseAndTheAccent) {
  TPlainFont font;
  font.Decoder.AddGlyph("A", T1({10, 600}) + Op(kHsbw) + T1({0, 0}) + Op(kRmoveto) + T1({500}) + Op(kHlineto) +
                                 Op(kClosepath) + Op(kEndchar));
  font.Decoder.AddGlyph("acute", T1({40, 300}) + Op(kHsbw) + T1({0, 600}) + Op(kRmoveto) + T1({50}) + Op(kVlineto) +
                                     Op(kClosepath) + Op(kEndchar));
  EXPECT_EQ(font.Run(T1({10, 600}) + Op(kHsbw) + T1({40, 150, 100, 65, 194}) + Op(kSeac)),
            (TList{"hsbw(10,600)", "hsbw(10,600)", "rmoveto(0,0)", "rlineto(500,0)", "closepath", "endchar",
                   "seac(40,150,100)", "hsbw(40,300)", "rmoveto(0,600)", "rlineto(0,50)", "closepath", "endchar"}));
  // A code the Standard Encoding leaves empty builds nothing and takes the operands.
  EXPECT_EQ(Commands(T1({1, 40, 150, 100, 65, 0}) + Op(kSeac)), (TList{"1"}));
}

}  // namespace
}  // namespace pvx
