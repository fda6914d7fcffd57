// The Type 2 charstring interpreter: path operators, the width, hints and masks, subroutines with their
// bias, arithmetic and storage, the flex family, accented glyphs and its bounds.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/pdf_numbers.h"
#include "engine/fonts/type1_cff_outliner.h"
#include "tests/engine/fonts/type1_cff_test_support.h"

namespace pvx {
namespace {

using test::T2;
using TList = std::vector<std::string>;

std::string Op(std::int32_t code) { return test::Op(code); }

// Codes of 1200 and up are the two-byte operators: 1200 plus the byte that follows the escape byte
// 12. The operator and is 12 3 in a charstring, so kAnd is 1203.
enum : std::int32_t {
  kHstem = 1,
  kVstem = 3,
  kVmoveto = 4,
  kRlineto = 5,
  kHlineto = 6,
  kVlineto = 7,
  kRrcurveto = 8,
  kCallsubr = 10,
  kEndchar = 14,
  kHstemhm = 18,
  kHintmask = 19,
  kCntrmask = 20,
  kRmoveto = 21,
  kHmoveto = 22,
  kVstemhm = 23,
  kRcurveline = 24,
  kRlinecurve = 25,
  kVvcurveto = 26,
  kHhcurveto = 27,
  kCallgsubr = 29,
  kVhcurveto = 30,
  kHvcurveto = 31,
  kAnd = 1203,
  kOr = 1204,
  kNot = 1205,
  kAbs = 1209,
  kAdd = 1210,
  kSub = 1211,
  kDiv = 1212,
  kNeg = 1214,
  kEq = 1215,
  kDrop = 1218,
  kPut = 1220,
  kGet = 1221,
  kIfelse = 1222,
  kRandom = 1223,
  kMul = 1224,
  kSqrt = 1226,
  kDup = 1227,
  kExch = 1228,
  kIndex = 1229,
  kRoll = 1230,
  kHflex = 1234,
  kFlex = 1235,
  kHflex1 = 1236,
  kFlex1 = 1237,
};

// Holds one decoder that is already set to Type 2. Subroutines, font dicts, default widths and
// component glyphs go straight into Decoder before Run, because Run interprets the program at
// once.
struct TCFFGlyphs {
  TPDFType1Decoder Decoder;
  TCFFGlyphs() { Decoder.CharstringType = 2; }

  // Stores the program under key, interprets it and returns a copy of the entries, so a later Run
  // cannot change a list a test still holds. Commands starts afresh on each build: the width test
  // runs two keys on one decoder and expects the second list without entries of the first. A
  // failed build is reported but does not stop the test.
  TList Run(const std::string& program, const std::string& key = "g") {
    Decoder.AddGlyph(key, program);
    EXPECT_TRUE(Decoder.BuildType2Commands(key));
    return Decoder.Commands;
  }
};

// Makes a new decoder for the one program, so no stem count, width, stored value or subroutine can
// leak from one table case into the next.
TList Commands(const std::string& program) { return TCFFGlyphs().Run(program); }

// The stack as rlineto pairs: an even number of values leaves the stack through one rlineto entry per pair.
std::string Pairs() { return Op(kRlineto); }

TEST(Type2CharStrings, PathOperatorsWriteRelativeEntries) {
  struct TCase {
    const char* Name;
    std::string Program;
    TList Expected;
  };
  // The operand count decides the form of several operators. hlineto alternates, so 1 2 3 gives
  // (1,0), (0,2), (3,0), and the next hlineto starts horizontally again. Nine operands for
  // vvcurveto are 4 * 2 + 1, so the first, 9, is the dx of the first curve and the second curve
  // starts with 0. In vhcurveto the last of nine operands fills the end coordinate that is
  // otherwise 0: (5,0,6,7,9,8). Six operands fit neither 4n nor 4n + 1, so hvcurveto adds nothing.
  const TCase cases[] = {
      {"rmoveto rlineto",
       T2({10, 20}) + Op(kRmoveto) + T2({1, 2, 3, 4}) + Op(kRlineto),
       {"hsbw(0,0)", "rmoveto(10,20)", "rlineto(1,2)", "rlineto(3,4)"}},
      {"hlineto odd and even",
       T2({1, 2, 3}) + Op(kHlineto) + T2({4, 5}) + Op(kHlineto),
       {"hsbw(0,0)", "rlineto(1,0)", "rlineto(0,2)", "rlineto(3,0)", "rlineto(4,0)", "rlineto(0,5)"}},
      {"vlineto", T2({1, 2}) + Op(kVlineto), {"hsbw(0,0)", "rlineto(0,1)", "rlineto(2,0)"}},
      {"rrcurveto leaves fewer than six",
       T2({1, 2, 3, 4, 5, 6, 7}) + Op(kRrcurveto) + T2({8}) + Op(kRlineto),
       {"hsbw(0,0)", "rrcurveto(1,2,3,4,5,6)", "rlineto(7,8)"}},
      {"rcurveline",
       T2({1, 2, 3, 4, 5, 6, 7, 8}) + Op(kRcurveline),
       {"hsbw(0,0)", "rrcurveto(1,2,3,4,5,6)", "rlineto(7,8)"}},
      {"rlinecurve",
       T2({1, 2, 3, 4, 5, 6, 7, 8}) + Op(kRlinecurve),
       {"hsbw(0,0)", "rlineto(1,2)", "rrcurveto(3,4,5,6,7,8)"}},
      {"vvcurveto with a first dx",
       T2({9, 1, 2, 3, 4, 5, 6, 7, 8}) + Op(kVvcurveto),
       {"hsbw(0,0)", "rrcurveto(9,1,2,3,0,4)", "rrcurveto(0,5,6,7,0,8)"}},
      {"hhcurveto with a first dy", T2({9, 1, 2, 3, 4}) + Op(kHhcurveto), {"hsbw(0,0)", "rrcurveto(1,9,2,3,4,0)"}},
      {"vhcurveto alternates and takes a last operand",
       T2({1, 2, 3, 4, 5, 6, 7, 8, 9}) + Op(kVhcurveto),
       {"hsbw(0,0)", "rrcurveto(0,1,2,3,4,0)", "rrcurveto(5,0,6,7,9,8)"}},
      {"hvcurveto", T2({1, 2, 3, 4, 5}) + Op(kHvcurveto), {"hsbw(0,0)", "rrcurveto(1,0,2,3,5,4)"}},
      {"a count of 6 draws no curve", T2({1, 2, 3, 4, 5, 6}) + Op(kHvcurveto), {"hsbw(0,0)"}},
      {"16.16 numbers", T2({1.5, -0.25}) + Op(kRmoveto), {"hsbw(0,0)", "rmoveto(1.5,-0.25)"}},
      {"endchar does not stop the walk",
       Op(kEndchar) + T2({1, 1}) + Op(kRmoveto),
       {"hsbw(0,0)", "endchar", "rmoveto(1,1)"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Commands(c.Program), c.Expected) << c.Name;
}

TEST(Type2CharStrings, TheWidthIsFoundOnceAndKeptInHsbw) {
  struct TCase {
    const char* Name;
    std::string Program;
    TList Expected;
  };
  // The width shows as one operand more than the first stack-clearing operator needs: rmoveto
  // takes two, so in 500 1 2 the 500 is the width. Stems come in pairs, so there an odd count
  // gives it away. Once hstem has settled the width, the later rmoveto with 1 2 3 uses the last
  // two operands and hsbw keeps 500. For endchar both one and five operands carry a width, since
  // four belong to the accented form.
  const TCase cases[] = {
      {"hmoveto with two operands", T2({500, 30}) + Op(kHmoveto), {"hsbw(0,500)", "rmoveto(30,0)"}},
      {"vmoveto with two operands", T2({500, 30}) + Op(kVmoveto), {"hsbw(0,500)", "rmoveto(0,30)"}},
      {"rmoveto with three operands", T2({500, 1, 2}) + Op(kRmoveto), {"hsbw(0,500)", "rmoveto(1,2)"}},
      {"a first stem with an odd count", T2({500, 10, 20}) + Op(kHstem), {"hsbw(0,500)", "hstem(10,20)"}},
      {"only once per glyph",
       T2({500, 10, 20}) + Op(kHstem) + T2({1, 2, 3}) + Op(kRmoveto),
       {"hsbw(0,500)", "hstem(10,20)", "rmoveto(2,3)"}},
      {"endchar with five operands", T2({500, 0, 0, 0, 0}) + Op(kEndchar), {"hsbw(0,500)", "endchar"}},
      {"endchar with the width alone", T2({250}) + Op(kEndchar), {"hsbw(0,250)", "endchar"}},
      {"no width", T2({1, 2}) + Op(kRmoveto), {"hsbw(0,0)", "rmoveto(1,2)"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Commands(c.Program), c.Expected) << c.Name;
}

// A width in the charstring counts from nominalWidthX; a glyph without one is defaultWidthX wide.
TEST(Type2CharStrings, WidthsCountFromThePrivateDictsWidths) {
  TCFFGlyphs font;
  font.Decoder.DefaultWidthX = 600;
  font.Decoder.NominalWidthX = 400;
  // 400 + (-150) = 250. Glyph b has no operand at all and gets 600 with nothing added; it runs on
  // the same decoder, so the width found for a must not carry over.
  EXPECT_EQ(font.Run(T2({-150}) + Op(kEndchar), "a"), (TList{"hsbw(0,250)", "endchar"}));
  EXPECT_EQ(font.Run(Op(kEndchar), "b"), (TList{"hsbw(0,600)", "endchar"}));
}

// Builds a program that declares count stems with one hstemhm. Every stem adds two operands, so
// the count stays even and none of them is taken for a width: Stems(9) pushes 18 numbers.
std::string Stems(int count) {
  std::string program;
  for (int i = 0; i < count; ++i) program += T2({static_cast<double>(10 * i), 5});
  return program + Op(kHstemhm);
}

// Mask bytes that would end the glyph if they were read as operators, then a line that an over-long skip would
// cut short.
std::string Masked(int maskBytes) {
  // Byte 0x0e is 14, the code of endchar. With maskBytes = 2, a skip of one byte leaves an endchar
  // entry behind, while a skip of three eats into the first 7 and rlineto(7,7) never appears.
  return std::string(static_cast<std::size_t>(maskBytes), '\x0e') + T2({7, 7}) + Op(kRlineto);
}

// The two counts catch opposite errors: an endchar entry means the skip was too short, a missing
// line means it was too long. The programs given here must therefore contain no endchar of their
// own.
void ExpectMaskSkipped(const TList& commands, const std::string& what) {
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "endchar"), 0) << what;
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "rlineto(7,7)"), 1) << what;
}

TEST(Type2CharStrings, HintMasksSkipOneByteForEveryEightStems) {
  // The mask has one bit per stem, rounded up to whole bytes: (9 + 7) / 8 = 2 and (8 + 7) / 8 = 1.
  // Without stems the two operators differ: hintmask still skips one byte, cntrmask skips none.
  const std::pair<const char*, std::string> cases[] = {
      {"9 stems: two bytes", Stems(9) + Op(kHintmask) + Masked(2)},
      {"8 stems: one byte", Stems(8) + Op(kHintmask) + Masked(1)},
      {"no stems: one byte", Op(kHintmask) + Masked(1)},
      {"cntrmask with no stems: none", Op(kCntrmask) + Masked(0)},
      // Operands before hintmask are vertical stems: 2 + 7 = 9 stems.
      {"an implied vstem", Stems(2) + T2({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}) + Op(kHintmask) + Masked(2)},
  };
  for (const auto& [name, program] : cases) ExpectMaskSkipped(Commands(program), name);
}

TEST(Type2CharStrings, AHintMaskInASubroutineCountsTheGlyphsStems) {
  TCFFGlyphs font;
  // With a single global subroutine the bias is 107, so the operand -107 calls index 0. The nine
  // stems are declared before the call; if the subroutine counted from zero, it would skip one
  // byte and run the second as endchar.
  font.Decoder.GlobalSubrs.push_back(Op(kHintmask) + Masked(2));
  ExpectMaskSkipped(font.Run(Stems(9) + T2({-107}) + Op(kCallgsubr)), "stems of the glyph, mask in a subroutine");
}

TEST(Type2CharStrings, SubroutinesUseTheBiasOfTheirList) {
  struct TCase {
    std::size_t Count;
    double Operand;
  };
  // The bias follows from the length of the list: 107 below 1240 entries, 1131 below 33900, and
  // 32768 from there on. Every operand here is the negated bias, so it must reach index 0, as in
  // -1131 + 1131 = 0.
  for (const TCase& c : {TCase{10, -107}, TCase{1500, -1131}, TCase{40000, -32768}}) {
    TCFFGlyphs font;
    font.Decoder.Subrs.assign(c.Count, T2({9, 9}) + Op(kRlineto));
    // Entry 0 alone draws 1 2. A wrong bias lands on a 9 9 entry or outside the list, and either
    // way the expected lines are missing. The bodies have no return operator: reaching the end of
    // a body goes back to the caller, which the second call depends on.
    font.Decoder.Subrs[0] = T2({1, 2}) + Op(kRlineto);
    font.Decoder.GlobalSubrs = font.Decoder.Subrs;
    // The last call, with 32767, lies past the end for every size: 32767 + 107 = 32874 for 10
    // entries, 32767 + 1131 = 33898 for 1500, and 65535 for 40000. It has to draw nothing and
    // still let the build succeed.
    EXPECT_EQ(
        font.Run(T2({c.Operand}) + Op(kCallsubr) + T2({c.Operand}) + Op(kCallgsubr) + T2({32767}) + Op(kCallsubr)),
        (TList{"hsbw(0,0)", "rlineto(1,2)", "rlineto(1,2)"}))
        << c.Count;
  }
}

TEST(Type2CharStrings, FontDictsChooseTheLocalSubroutines) {
  TCFFGlyphs font;
  font.Decoder.Subrs = {T2({1, 1}) + Op(kRlineto)};
  font.Decoder.FDSubrs = {{T2({2, 2}) + Op(kRlineto)}, {T2({3, 3}) + Op(kRlineto)}};
  // One font dict index per glyph: CID:0 uses FDSubrs[1] and draws 3 3, CID:1 uses FDSubrs[0] and
  // draws 2 2. Index 5 has no list and does not fall back on Subrs, unlike CID:3, which has no
  // entry here.
  font.Decoder.FDSelect = {1, 0, 5};
  // The same program serves four glyphs, so any difference in their output comes from the list
  // chosen. Every list has one entry, hence bias 107 and index 0.
  const std::string call = T2({-107}) + Op(kCallsubr);
  font.Decoder.AddGlyph("CID:0", call);
  font.Decoder.AddGlyph("CID:1", call);
  font.Decoder.AddGlyph("CID:2", call);
  font.Decoder.AddGlyph("CID:3", call);
  const std::pair<const char*, TList> cases[] = {
      {"CID:0", {"hsbw(0,0)", "rlineto(3,3)"}},
      {"CID:1", {"hsbw(0,0)", "rlineto(2,2)"}},
      {"CID:2", {"hsbw(0,0)"}},                  // a font dict the font does not have
      {"CID:3", {"hsbw(0,0)", "rlineto(1,1)"}},  // beyond FDSelect: the top font's own
  };
  for (const auto& [key, expected] : cases) {
    EXPECT_TRUE(font.Decoder.BuildType2Commands(key));
    EXPECT_EQ(font.Decoder.Commands, expected) << key;
  }
}

// Results cannot be read from the stack directly, so the programs bring them out in pairs through
// rlineto. An operator that leaves a value too many or too few shifts the pairs after it, which
// tests its stack effect as well as its result.
TEST(Type2CharStrings, ArithmeticAndStorage) {
  struct TCase {
    const char* Name;
    std::string Program;
    TList Expected;
  };
  // Division by zero and the root of -4 both give 0. ifelse keeps the first value when the third
  // is at most the fourth: 10 20 1 2 gives 10, and 10 20 2 1 gives 20. Storage has 32 places, so
  // put at 33 stores nothing and get at 33 pushes nothing, which leaves 42 next to 5. Roll by 7
  // over three values equals roll by 1, as 7 mod 3 = 1: 1 2 3 becomes 3 1 2. A roll over five
  // values with two on the stack takes its own operands and changes nothing else.
  const TCase cases[] = {
      {"add sub mul div",
       T2({7, 2}) + Op(kAdd) + T2({7, 2}) + Op(kSub) + Pairs() + T2({7, 2}) + Op(kMul) + T2({7, 2}) + Op(kDiv) +
           Pairs(),
       {"hsbw(0,0)", "rlineto(9,5)", "rlineto(14,3.5)"}},
      {"div by zero, sqrt, abs, neg",
       T2({7, 0}) + Op(kDiv) + T2({-4}) + Op(kSqrt) + Pairs() + T2({16}) + Op(kSqrt) + T2({-3}) + Op(kAbs) + Pairs() +
           T2({3}) + Op(kNeg) + T2({0}) + Pairs(),
       {"hsbw(0,0)", "rlineto(0,0)", "rlineto(4,3)", "rlineto(-3,0)"}},
      {"and or not eq",
       T2({1, 0}) + Op(kAnd) + T2({1, 0}) + Op(kOr) + Pairs() + T2({0}) + Op(kNot) + T2({2, 2}) + Op(kEq) + Pairs(),
       {"hsbw(0,0)", "rlineto(0,1)", "rlineto(1,1)"}},
      {"ifelse",
       T2({10, 20, 1, 2}) + Op(kIfelse) + T2({10, 20, 2, 1}) + Op(kIfelse) + Pairs(),
       {"hsbw(0,0)", "rlineto(10,20)"}},
      {"put and get",
       T2({42, 3}) + Op(kPut) + T2({3}) + Op(kGet) + T2({99, 33}) + Op(kPut) + T2({33}) + Op(kGet) + T2({5}) + Pairs(),
       {"hsbw(0,0)", "rlineto(42,5)"}},
      {"dup exch drop",
       T2({1, 2, 3}) + Op(kDrop) + Op(kExch) + Op(kDup) + T2({8}) + Pairs(),
       {"hsbw(0,0)", "rlineto(2,1)", "rlineto(1,8)"}},
      {"roll forward",
       T2({1, 2, 3, 3, 1}) + Op(kRoll) + T2({0}) + Pairs(),
       {"hsbw(0,0)", "rlineto(3,1)", "rlineto(2,0)"}},
      {"roll back",
       T2({1, 2, 3, 3, -1}) + Op(kRoll) + T2({0}) + Pairs(),
       {"hsbw(0,0)", "rlineto(2,3)", "rlineto(1,0)"}},
      {"roll by more than N",
       T2({1, 2, 3, 3, 7}) + Op(kRoll) + T2({0}) + Pairs(),
       {"hsbw(0,0)", "rlineto(3,1)", "rlineto(2,0)"}},
      {"roll of more than the stack", T2({1, 2, 5, 1}) + Op(kRoll) + Pairs(), {"hsbw(0,0)", "rlineto(1,2)"}},
      {"index",
       T2({5, 6, 7, 0}) + Op(kIndex) + T2({5, 6, 7, 2}) + Op(kIndex) + T2({9}) + Op(kIndex) + Pairs(),
       {"hsbw(0,0)", "rlineto(5,6)", "rlineto(7,7)", "rlineto(5,6)", "rlineto(7,5)"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Commands(c.Program), c.Expected) << c.Name;

  // random gives a value greater than 0 and at most 1.
  const TList random = Commands(T2({0}) + Op(kRandom) + Pairs());
  // An assertion, because the next statement reads random[1].
  ASSERT_EQ(random.size(), 2u);
  // Cuts out the text between the comma and the closing bracket. For rlineto(0,0.5) the size is 14
  // and the comma is at 9, so it takes 14 - 9 - 2 = 3 characters from position 10: 0.5.
  const double value =
      PDFTextToFloat(random[1].substr(random[1].find(',') + 1, random[1].size() - random[1].find(',') - 2));
  EXPECT_GT(value, 0);
  EXPECT_LE(value, 1);
}

TEST(Type2CharStrings, FlexOperatorsBecomeTwoCurveEntries) {
  struct TCase {
    const char* Name;
    std::string Program;
    const char* Expected;
  };
  // An entry holds six dx,dy pairs and the flex depth, which is 50 except for flex, which brings
  // its own as the 13th operand. hflex1 closes the height: its last dy is -(2 + 4 + 8) = -14.
  // flex1 adds up its first five pairs and lets the larger sum choose what the last operand means:
  // with 50 across and 5 up, 7 is the last dx and dy becomes -5; with the sums swapped, 7 is the
  // last dy and dx becomes -5.
  const TCase cases[] = {
      {"hflex returns to the start's y", T2({10, 20, 30, 40, 50, 60, 70}) + Op(kHflex),
       "t2flex(10,0,20,30,40,0,50,0,60,-30,70,0,50)"},
      {"flex", T2({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}) + Op(kFlex), "t2flex(1,2,3,4,5,6,7,8,9,10,11,12,13)"},
      {"hflex1", T2({1, 2, 3, 4, 5, 6, 7, 8, 9}) + Op(kHflex1), "t2flex(1,2,3,4,5,0,6,0,7,8,9,-14,50)"},
      {"flex1 mostly horizontal", T2({10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 7}) + Op(kFlex1),
       "t2flex(10,1,10,1,10,1,10,1,10,1,7,-5,50)"},
      {"flex1 mostly vertical", T2({1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 7}) + Op(kFlex1),
       "t2flex(1,10,1,10,1,10,1,10,1,10,-5,7,50)"},
  };
  for (const TCase& c : cases) {
    // The closing line shows that the flex operator cleared its operands. Any left on the stack
    // would come out as further rlineto pairs or shift this one.
    const TList commands = Commands(c.Program + T2({1, 1}) + Op(kRlineto));
    EXPECT_EQ(commands, (TList{"hsbw(0,0)", c.Expected, "rlineto(1,1)"})) << c.Name;
  }
}

TEST(Type2CharStrings, EndcharWithFourOperandsBuildsAnAccentedGlyph) {
  TCFFGlyphs font;
  // The parts must be in the decoder before the accented glyph runs, under their StandardEncoding
  // names: 65 is A and 194 is acute. This A carries a width of its own, 600, which must not add a
  // second hsbw.
  font.Decoder.AddGlyph("A", T2({600, 0, 0}) + Op(kRmoveto) + T2({500}) + Op(kHlineto) + Op(kEndchar));
  font.Decoder.AddGlyph("acute", T2({0, 600}) + Op(kRmoveto) + T2({50}) + Op(kVlineto) + Op(kEndchar));
  // The five operands are the width 600, the accent's offset 150 100 and the two codes. The
  // entries of the base come first, then seac with the offset, then those of the accent. Both
  // parts keep their endchar and the glyph adds its own, so there are three.
  EXPECT_EQ(font.Run(T2({600, 150, 100, 65, 194}) + Op(kEndchar)),
            (TList{"hsbw(0,600)", "rmoveto(0,0)", "rlineto(500,0)", "endchar", "seac(0,150,100)", "rmoveto(0,600)",
                   "rlineto(0,50)", "endchar", "endchar"}));
  // Codes that name no glyph: the accent is dropped, endchar stays.
  EXPECT_EQ(Commands(T2({150, 100, 0, 194}) + Op(kEndchar)), (TList{"hsbw(0,0)", "endchar"}));
}

TEST(Type2CharStrings, NestingAndWorkAreBounded) {
  {
    // A global subroutine that calls itself.
    TCFFGlyphs font;
    // The line comes before the call, so the number of lines tells how many bodies ran. After 11
    // the next call is refused, and control returns through all levels to the glyph's own endchar.
    font.Decoder.GlobalSubrs = {T2({1, 0}) + Op(kRlineto) + T2({-107}) + Op(kCallgsubr)};
    const TList commands = font.Run(T2({-107}) + Op(kCallgsubr) + Op(kEndchar));
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "rlineto(1,0)"), 11);
    EXPECT_EQ(commands.back(), "endchar");
  }
  {
    // Ten levels that each call the next four times.
    TCFFGlyphs font;
    // Subroutine i calls i + 1. The finished list has 11 entries, so the bias is 107 and i + 1 -
    // 107 selects index i + 1; for i = 0 that is -106.
    for (int i = 0; i < 10; ++i) {
      std::string program;
      for (int k = 0; k < 4; ++k) program += T2({static_cast<double>(i + 1 - 107)}) + Op(kCallsubr);
      font.Decoder.Subrs.push_back(program);
    }
    font.Decoder.Subrs.push_back(T2({1, 0}) + Op(kRlineto));
    const TList commands = font.Run(T2({-107}) + Op(kCallsubr) + Op(kEndchar));
    // Run in full, this would draw 4^10 = 1048576 lines, which is 1 << 20. The calls nest 11 deep,
    // as many as the case above allows, so the depth limit does not cut them and the total work
    // must be bounded as well. The glyph still has to reach its endchar.
    EXPECT_LT(std::count(commands.begin(), commands.end(), "rlineto(1,0)"), 1 << 20);
    EXPECT_EQ(commands.back(), "endchar");
  }
  {
    // A deep stack costs nothing beyond its own bytes.
    std::string program(200000, static_cast<char>(139 + 1));
    // The byte 139 + 1 encodes the number 1, so the program pushes 200000 ones and a single
    // rlineto takes them. That makes 100000 lines, and hsbw brings the size to 100001.
    const TList commands = Commands(program + Op(kRlineto));
    EXPECT_EQ(commands.size(), 100001u);
  }
}

}  // namespace
}  // namespace pvx
