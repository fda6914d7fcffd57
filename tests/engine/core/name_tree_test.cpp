#include <gtest/gtest.h>

#include "engine/core/name_tree.h"
#include "engine/core/pdf_structure.h"

namespace pvx {
namespace {

class NameTreeTest : public ::testing::Test {
protected:
  // Objects by number, resolved through the structure's lookup.
  void Define(std::int32_t number, const std::string& text) { fObjects[number] = fStructure.ParseObject(text); }

  void SetUp() override {
    fStructure.OnLookup = [this](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
      const auto found = fObjects.find(number);
      return found == fObjects.end() ? nullptr : found->second;
    };
  }

  std::string Find(std::int32_t root, std::string_view key) {
    const TPDFObject* value = NameTreeLookup(fObjects[root], key);
    return value ? value->SaveToString() : "nil";
  }

  TPDFStructure fStructure;
  std::map<std::int32_t, TPDFObject*> fObjects;
};

TEST_F(NameTreeTest, LeavesAndKids) {
  Define(1, "<< /Names [ (a) 1 0 R (b) 2 0 R (b) 3 0 R ] >>");
  EXPECT_EQ(Find(1, "a"), "1 0 R");
  EXPECT_EQ(Find(1, "b"), "3 0 R");  // the later pair wins
  EXPECT_EQ(Find(1, "c"), "nil");
  EXPECT_EQ(Find(1, "A"), "nil");

  Define(10, "<< /Kids [ 11 0 R 12 0 R ] >>");
  Define(11, "<< /Limits [ (a) (m) ] /Names [ (b) 5 0 R ] >>");
  Define(12, "<< /Limits [ (n) (z) ] /Names [ (p) 6 0 R ] >>");
  EXPECT_EQ(Find(10, "p"), "6 0 R");
  EXPECT_EQ(Find(10, "q"), "nil");
  EXPECT_EQ(Find(10, "b"), "5 0 R");

  // Overlapping limits: only the first child that covers the key is searched.
  Define(20, "<< /Kids [ 21 0 R 22 0 R ] >>");
  Define(21, "<< /Limits [ (a) (z) ] /Names [ (a) 1 0 R ] >>");
  Define(22, "<< /Limits [ (a) (z) ] /Names [ (k) 2 0 R ] >>");
  EXPECT_EQ(Find(20, "k"), "nil");
}

TEST_F(NameTreeTest, MalformedAndLoopingTrees) {
  Define(1, "<< /Kids [ 2 0 R ] /Names [ (a) 1 ] >>");
  EXPECT_EQ(Find(1, "a"), "nil");
  Define(3, "<< /Kids [ << /Limits [ (a) (z) ] /Names [ (a) 1 ] >> 4 0 R ] >>");  // direct kid skipped
  Define(4, "<< /Limits [ (a) ] /Names [ (a) 2 ] >>");                               // one limit: skipped
  EXPECT_EQ(Find(3, "a"), "nil");
  Define(5, "<< /Kids [ 6 0 R ] >>");
  Define(6, "<< /Limits [ (a) (z) ] /Kids [ 5 0 R 6 0 R ] >>");  // kids that lead back up
  EXPECT_EQ(Find(5, "b"), "nil");
}

}  // namespace
}  // namespace pvx
