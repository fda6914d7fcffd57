// Placement of the workbench's dialogs over their owner.
#include <gtest/gtest.h>

#include <QDialog>
#include <QWidget>

#include "tests/workbench/pages/page_test_support.h"

namespace pvx {
namespace {

TEST(CenterOnOwner, HalvesTruncateTowardZero) {
  test::OffscreenApplication();
  struct TCase {
    int OwnerWidth, OwnerHeight;
    int Left, Top;
  } cases[] = {
      {801, 601, 100 + 250, 50 + 250},  // odd differences: the halves drop their fraction
      {100, 99, 100 - 100, 50 + 0},     // negative differences round toward zero, not down
  };
  for (const TCase& c : cases) {
    QWidget owner;
    owner.setGeometry(100, 50, c.OwnerWidth, c.OwnerHeight);
    QDialog dialog(&owner);
    dialog.setFixedSize(300, 100);
    CenterOnOwner(dialog, &owner);
    EXPECT_EQ(dialog.x(), c.Left) << c.OwnerWidth;
    EXPECT_EQ(dialog.y(), c.Top) << c.OwnerHeight;
  }
}

}  // namespace
}  // namespace pvx
