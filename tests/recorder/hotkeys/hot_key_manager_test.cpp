#include "recorder/hotkeys/hot_key_manager.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include "platform/audio/keyboard_layout.h"
#include "tests/platform/audio/private_x_server.h"

namespace pvx {
namespace {

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new test::XServerEnvironment);

TEST(HotKeyValues, SeparateIntoPlatformModifiersAndTheVirtualKey) {
  const struct {
    std::uint32_t hotKey;
    std::uint16_t modifiers;
    std::uint16_t key;
  } cases[] = {
      {0x1C071, MOD_ALT | MOD_CONTROL | MOD_WIN, 0x71},
      {0x6072, MOD_CONTROL | MOD_SHIFT, 0x72},
      {0x71, 0, 0x71},
      {0x2041, MOD_SHIFT, 0x41},
      {0xFFFE1F41, 0, 0x41},  // other bits are ignored
      {0xFFFFFF41, MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN, 0x41},
  };
  for (const auto& c : cases) {
    std::uint16_t modifiers = 0xFFFF, key = 0xFFFF;
    SeparateHotKey(c.hotKey, modifiers, key);
    EXPECT_EQ(modifiers, c.modifiers) << std::hex << c.hotKey;
    EXPECT_EQ(key, c.key) << std::hex << c.hotKey;
  }
}

TEST(HotKeyValues, MediaKeysHaveEnglishNames) {
  EXPECT_FALSE(IsMediaKey(165));
  EXPECT_TRUE(IsMediaKey(166));
  EXPECT_TRUE(IsMediaKey(183));
  EXPECT_FALSE(IsMediaKey(184));
  EXPECT_EQ(MediaKeyName(166), "Browser Back");
  EXPECT_EQ(MediaKeyName(172), "Browser Start/Home");
  EXPECT_EQ(MediaKeyName(179), "Play/Pause Media");
  EXPECT_EQ(MediaKeyName(183), "Start Application 2");
  EXPECT_EQ(MediaKeyName(0x41), "");
}

TEST(HotKeyValues, EnglishTextsNameModifiersInAFixedOrder) {
  const struct {
    std::uint32_t hotKey;
    const char* text;
  } cases[] = {
      {0x71, "F2"},
      {0x4024, "Ctrl+Home"},
      {0x2041, "Shift+A"},
      {0x1C071, "Ctrl+Alt+Win+F2"},
      {0xE072, "Ctrl+Shift+Alt+F3"},
      {0x67, "Num 7"},
      {0x2E, "Delete"},
      {0x21, "Page Up"},
      {0x87, "F24"},
      {0x20, "Space"},
      {179, "Play/Pause Media"},  // no name from the keyboard: the table's
      {0x4000 | 0xB0, "Ctrl+Next Track"},
  };
  for (const auto& c : cases) EXPECT_EQ(HotKeyToText(c.hotKey, false), c.text) << std::hex << c.hotKey;
  // Naming in English leaves the thread's own layout active.
  const HKL before = GetKeyboardLayout(0);
  HotKeyToText(0x41, false);
  EXPECT_EQ(GetKeyboardLayout(0), before);
}

TEST(HotKeyValues, LocalizedTextsComeFromTheKeyboard) {
  PVX_REQUIRE_X_SERVER();
  const struct {
    std::uint32_t hotKey;
    const char* text;
  } cases[] = {
      {0x4024, "Ctrl+Home"}, {0x2041, "Shift+A"}, {0x71, "F2"}, {0x8000 | 0x25, "Alt+Left"}, {0x10000 | 0x5A, "Win+Z"},
      {179, "Play/Pause Media"},
  };
  for (const auto& c : cases) EXPECT_EQ(HotKeyToText(c.hotKey, true), c.text) << std::hex << c.hotKey;
}

class HotKeyManagerTest : public ::testing::Test {
protected:
  void SetUp() override { PVX_REQUIRE_X_SERVER(); }
  // Pumps messages until a press arrives or ten seconds have passed.
  void WaitForPresses(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pressed.size() < count && std::chrono::steady_clock::now() < deadline)
      ProcessMessages(std::chrono::milliseconds(100));
  }
  THotKeyManager manager{nullptr};
  std::vector<std::pair<std::uint32_t, std::uint16_t>> pressed;
};

TEST_F(HotKeyManagerTest, ReportsAPressOfARegisteredCombination) {
  manager.OnHotKeyPressed = [this](std::uint32_t hotKey, std::uint16_t index) { pressed.emplace_back(hotKey, index); };
  const ATOM atom = manager.AddHotKey(0x6072);  // Ctrl+Shift+F3
  ASSERT_NE(atom, 0);
  char name[64];
  ASSERT_GT(GlobalGetAtomNameA(atom, name, sizeof name), 0u);
  EXPECT_STREQ(name, "HotKeyManagerHotKey24690");
  EXPECT_TRUE(manager.IsRegistered(0x6072));

  ASSERT_TRUE(test::TPrivateXServer::Press("ctrl+shift+F3"));
  WaitForPresses(1);
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0].first, 0x6072u);
  EXPECT_EQ(pressed[0].second, atom);

  // Num Lock does not stop it; other combinations of the key are not ours.
  ASSERT_TRUE(test::TPrivateXServer::Press("Num_Lock"));
  ASSERT_TRUE(test::TPrivateXServer::Press("ctrl+F3"));
  ASSERT_TRUE(test::TPrivateXServer::Press("ctrl+shift+F3"));
  ASSERT_TRUE(test::TPrivateXServer::Press("Num_Lock"));
  WaitForPresses(2);
  EXPECT_EQ(pressed.size(), 2u);

  EXPECT_TRUE(manager.RemoveHotKey(0x6072));
  EXPECT_EQ(GlobalGetAtomNameA(atom, name, sizeof name), 0u);
  ASSERT_TRUE(test::TPrivateXServer::Press("ctrl+shift+F3"));
  ProcessMessages(std::chrono::milliseconds(300));
  EXPECT_EQ(pressed.size(), 2u);
}

TEST_F(HotKeyManagerTest, RefusesCombinationsThatAreTakenAndLeavesNoAtomBehind) {
  const ATOM first = manager.AddHotKey(0x71);
  ASSERT_NE(first, 0);
  EXPECT_EQ(manager.AddHotKey(0x71), 0);  // already registered here
  EXPECT_EQ(manager.Entries().size(), 1u);
  char name[64];
  EXPECT_GT(GlobalGetAtomNameA(first, name, sizeof name), 0u);

  // Another program holds F5.
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  const xcb_keycode_t f5 = xcb_keycode_t(MapVirtualKeyA(0x74, MAPVK_VK_TO_VSC));
  ASSERT_NE(f5, 0);
  free(xcb_request_check(other, xcb_grab_key_checked(other, 1, root, 0, f5, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
  EXPECT_EQ(manager.AddHotKey(0x74), 0);
  const ATOM probe = GlobalAddAtomA("HotKeyManagerHotKey116");
  EXPECT_EQ(GlobalDeleteAtom(probe), 0);
  EXPECT_EQ(GlobalGetAtomNameA(probe, name, sizeof name), 0u);  // that was its only reference
  xcb_disconnect(other);
  EXPECT_NE(manager.AddHotKey(0x74), 0);  // free again

  EXPECT_FALSE(manager.RemoveHotKey(0x2041));
  EXPECT_EQ(manager.Entries().size(), 2u);
  manager.ClearHotKeys();
  EXPECT_TRUE(manager.Entries().empty());
  EXPECT_EQ(GlobalGetAtomNameA(first, name, sizeof name), 0u);
}

// Hands messages to the manager's window procedure as the platform would.
class TProbedManager : public THotKeyManager {
public:
  using THotKeyManager::THotKeyManager;
  using THotKeyManager::WndProc;
};

TEST_F(HotKeyManagerTest, DecodesHotKeyMessagesAndIgnoresValuesItDoesNotHold) {
  TProbedManager probed(nullptr);
  probed.OnHotKeyPressed = [this](std::uint32_t hotKey, std::uint16_t index) { pressed.emplace_back(hotKey, index); };
  const ATOM atom = probed.AddHotKey(0x1E072);  // Ctrl+Shift+Alt+Win+F3
  ASSERT_NE(atom, 0);
  const std::uint32_t all = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;
  TMessage ours{WM_HOTKEY, atom, std::intptr_t((0x72 << 16) | all), 5};
  probed.WndProc(ours);
  EXPECT_EQ(ours.Result, 0);
  TMessage notOurs{WM_HOTKEY, atom, std::intptr_t((0x71 << 16) | all), 0};
  probed.WndProc(notOurs);
  TMessage other{0x400, atom, std::intptr_t((0x72 << 16) | all), 0};
  probed.WndProc(other);
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0].first, 0x1E072u);
  EXPECT_EQ(pressed[0].second, atom);
}

}  // namespace
}  // namespace pvx
