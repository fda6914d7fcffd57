#include "engine/core/content_nesting.h"

#include <gtest/gtest.h>

#include <string>

namespace pvx {
namespace {

TEST(ContentNesting, CountsOnlyTheOperatorsQAndQ) {
  using namespace std::string_literals;
  struct {
    std::string content;
    std::int32_t lowest, final;
  } const kCases[] = {
      {"", 0, 0},
      {"q 1 0 0 1 5 5 cm Q", 0, 0},
      {"1 0 0 1 450 0 cm", 0, 0},
      {"q q 0 0 m Q", 0, 1},
      {"Q 1 0 0 1 450 0 cm q", -1, 0},
      {"q Q Q Q q", -2, -1},
      {"q\nQ\rQ\tq", -1, 0},
      // Strings, escapes and nested parentheses, hexadecimal strings, names, comments and dictionaries.
      {"BT (Q) Tj (a \\) Q (q) Q) Tj [(Q)-20(q)] TJ ET", 0, 0},
      {"<51> Tj <<  /Q 1 >> BDC /Q gs EMC", 0, 0},
      {"% Q Q Q\nq", 0, 1},
      {"qQ Qq q1", 0, 0},
      // Inline image data may hold any bytes, "Q" and "EI" among them.
      {"q BI /W 2 /H 1 /BPC 8 /CS /G ID \x00QEI\nQ EI Q"s, 0, 0},
      {"BI /W 1 /H 1 ID Q", 0, 0},
      // An unterminated string or hexadecimal string ends the content.
      {"q (Q", 0, 1},
      {"q <51 Q", 0, 1},
  };
  for (const auto& c : kCases) {
    const TContentNesting nesting = MeasureContentNesting(c.content);
    EXPECT_EQ(nesting.Lowest, c.lowest) << c.content;
    EXPECT_EQ(nesting.Final, c.final) << c.content;
  }
}

TEST(ContentNesting, EnclosureNeitherPopsBelowItselfNorLeavesLevelsOpen) {
  struct {
    TContentNesting nesting;
    std::int32_t opening, closing;
  } const kCases[] = {
      {{0, 0}, 1, 1},    // balanced, or a cm never undone
      {{0, 2}, 1, 3},    // two q never closed
      {{-1, -1}, 2, 1},  // one stray Q
      {{-2, 1}, 3, 4},   // two stray Q, later three q left open
  };
  for (const auto& c : kCases) {
    const TContentEnclosure enclosure = EnclosureFor(c.nesting);
    EXPECT_EQ(enclosure.Opening, c.opening);
    EXPECT_EQ(enclosure.Closing, c.closing);
    // The content never takes the stack below the enclosure's own level and ends back where it began.
    EXPECT_GE(enclosure.Opening + c.nesting.Lowest, 1);
    EXPECT_EQ(enclosure.Opening + c.nesting.Final - enclosure.Closing, 0);
  }
}

}  // namespace
}  // namespace pvx
