/*
 * Checks, on an offscreen Qt application, that listing a control's children stops at its direct
 * widgets and that the font helpers treat a family name apart from the rest of the font. Null
 * controls and an empty font name have defined answers here too.
 */
#include "platform/ui/control_tree.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "tests/support/offscreen_application.h"

namespace pvx {
namespace {

TEST(ControlTreeTest, ChildrenAreTheDirectChildWidgetsInOrder) {
  test::OffscreenApplication();
  QWidget parent;
  auto* first = new QLabel("first", &parent);
  new QTimer(&parent);  // not a control
  auto* second = new QWidget(&parent);
  // Its parent is second, so it must not raise the count of two expected below.
  new QLabel("grandchild", second);
  const std::vector<TWindowHandle> children = ChildControls(&parent);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0], first);
  EXPECT_EQ(children[1], second);
  EXPECT_TRUE(ChildControls(nullptr).empty());
}

TEST(ControlTreeTest, FontNameChangesAloneAndInstalledNamesIgnoreCase) {
  test::OffscreenApplication();
  QLabel label("text");
  // The size and weight are set so that replacing the whole font, not just its name, would show.
  QFont font("Tahoma", 13);
  font.setBold(true);
  label.setFont(font);
  EXPECT_EQ(ControlFontName(&label), "Tahoma");
  SetControlFontName(&label, "DejaVu Sans");
  EXPECT_EQ(ControlFontName(&label), "DejaVu Sans");
  EXPECT_EQ(label.font().pointSize(), 13);
  EXPECT_TRUE(label.font().bold());
  EXPECT_EQ(ControlFontName(nullptr), "");

  // This needs DejaVu Sans on the machine that runs the test.
  EXPECT_TRUE(IsScreenFontInstalled("DejaVu Sans"));
  EXPECT_TRUE(IsScreenFontInstalled("DEJAVU SANS"));
  EXPECT_FALSE(IsScreenFontInstalled("No Such Font Anywhere"));
  EXPECT_FALSE(IsScreenFontInstalled(""));
}

}  // namespace
}  // namespace pvx
