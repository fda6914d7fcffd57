/*
 * Checks the text form of shortcuts and the hot keys that drive recording, the latter against a
 * private X server. Option texts go through ApplyHotKeys into the manager, a simulated key press
 * comes back while messages are processed, and the command log shows which command ran. A second
 * xcb connection plays the other program competing for a key.
 */
#include "recorder/app/recording_hot_keys.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>

#include "platform/audio/keyboard_layout.h"
#include "recorder/app/shortcut_text.h"
#include "tests/platform/audio/private_x_server.h"
#include "tests/recorder/app/recorder_commands_log.h"

namespace pvx::recorder {
namespace {

// Initialising this constant registers the environment before the tests run; googletest then owns
// the object and deletes it.
const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new pvx::test::XServerEnvironment);

TEST(ShortCutText, NamesModifiersAndKeysInOneFixedEnglishForm) {
  // The low byte is the key, and 0x2000, 0x4000 and 0x8000 add Shift, Ctrl and Alt: 0x6021 is
  // 0x2000 + 0x4000 + 0x21, so Shift+Ctrl+PgUp.
  const struct {
    std::uint32_t value;
    const char* text;
  } cases[] = {
      {0x71, "F2"},         {0x72, "F3"},          {0x87, "F24"},          {0x4052, "Ctrl+R"},
      {0x6021, "Shift+Ctrl+PgUp"}, {0xE030, "Shift+Ctrl+Alt+0"}, {0x8000 | 0x2E, "Alt+Del"}, {0x65, "Num 5"},
      {0x6B, "Num +"},      {0x4000 | 0x6B, "Ctrl+Num +"}, {0x20, "Space"},  {0xBC, ","},
      {0x2000 | 0xBD, "Shift+-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShortCutToText(c.value), c.text) << std::hex << c.value;
    EXPECT_EQ(TextToShortCut(c.text), c.value) << c.text;
  }
  EXPECT_EQ(TextToShortCut("ctrl+r"), 0x4052u);
  EXPECT_EQ(TextToShortCut("Ctrl+Shift+PgUp"), 0x6021u);  // any order of the modifiers reads
  // Text that cannot be read gives 0, the same value as no shortcut.
  for (const char* none : {"", "Ctrl+", "Hyper+A", "F25", "Ctrl+Ctrl", "AB"}) EXPECT_EQ(TextToShortCut(none), 0u) << none;
  EXPECT_EQ(ShortCutToText(0), "");
  // A key without a name gives no text at all, not a dangling "Ctrl+".
  EXPECT_EQ(ShortCutToText(0x4000 | 0xFF), "");
}

class RecordingHotKeysTest : public ::testing::Test {
protected:
  void SetUp() override { PVX_REQUIRE_X_SERVER(); }
  // Key presses arrive asynchronously, so this processes messages until the log holds count
  // entries. After ten seconds it returns without failing; the caller's own comparison has to
  // reveal a missing entry.
  void WaitForLog(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (commands.Log.size() < count && std::chrono::steady_clock::now() < deadline)
      ProcessMessages(std::chrono::milliseconds(100));
  }
  TGlobalVars vars;
  test::TCommandLog commands;
  THotKeyManager manager{nullptr};
  // Declared last, so it is destroyed before the manager and the commands it was built with.
  TRecordingHotKeys hotKeys{manager, commands};
};

TEST_F(RecordingHotKeysTest, TheStartKeyTogglesAndTheStopKeyStops) {
  vars.OP_HotKeyStartRecording = "Ctrl+F7";
  vars.OP_HotKeyStopRecording = "Ctrl+F8";
  ASSERT_EQ(hotKeys.ApplyHotKeys(vars), "");
  // 0x4000 for Ctrl plus 0x76 for F7.
  EXPECT_EQ(hotKeys.StartShortCut(), 0x4076u);
  EXPECT_EQ(hotKeys.StopShortCut(), 0x4077u);
  ASSERT_TRUE(pvx::test::TPrivateXServer::Press("ctrl+F7"));
  WaitForLog(1);
  ASSERT_TRUE(pvx::test::TPrivateXServer::Press("ctrl+F7"));
  WaitForLog(2);
  ASSERT_TRUE(pvx::test::TPrivateXServer::Press("ctrl+F8"));
  WaitForLog(3);
  EXPECT_EQ(commands.Log, (std::vector<std::string>{"record", "record", "record stop"}));

  // Turned off: both keys go and the commands have no shortcut.
  vars.OP_ActiveHotKey = false;
  EXPECT_EQ(hotKeys.ApplyHotKeys(vars), "");
  EXPECT_TRUE(manager.Entries().empty());
  EXPECT_EQ(hotKeys.StartShortCut(), 0u);
  EXPECT_EQ(hotKeys.StopShortCut(), 0u);
  ASSERT_TRUE(pvx::test::TPrivateXServer::Press("ctrl+F7"));
  // Waiting for an entry that must not come would use up the full ten seconds, so a fixed time is
  // given for a stray one to arrive.
  ProcessMessages(std::chrono::milliseconds(300));
  EXPECT_EQ(commands.Log.size(), 3u);
}

TEST_F(RecordingHotKeysTest, ChangedKeysReplaceTheOldOnes) {
  ASSERT_EQ(hotKeys.ApplyHotKeys(vars), "");
  // The untouched options already name F2 as the start key.
  EXPECT_TRUE(manager.IsRegistered(0x71));
  vars.OP_HotKeyStartRecording = "Alt+F5";
  vars.OP_HotKeyStopRecording = "Alt+F5";  // one key for both: registered once, it toggles
  ASSERT_EQ(hotKeys.ApplyHotKeys(vars), "");
  ASSERT_EQ(manager.Entries().size(), 1u);
  EXPECT_TRUE(manager.IsRegistered(0x8074));
  // The old keys are free for another program again.
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  const auto f2 = xcb_keycode_t(MapVirtualKeyA(0x71, MAPVK_VK_TO_VSC));
  // The server refuses a grab that another client holds, so a null error proves that F2 was
  // released.
  xcb_generic_error_t* error =
      xcb_request_check(other, xcb_grab_key_checked(other, 1, root, 0, f2, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  EXPECT_EQ(error, nullptr);
  free(error);
  xcb_disconnect(other);
}

TEST_F(RecordingHotKeysTest, AKeyAnotherProgramHoldsIsReported) {
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  const auto f2 = xcb_keycode_t(MapVirtualKeyA(0x71, MAPVK_VK_TO_VSC));
  // Checking the request waits for the server's answer, so the grab is settled before ApplyHotKeys
  // tries the same key.
  free(xcb_request_check(other, xcb_grab_key_checked(other, 1, root, 0, f2, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));

  EXPECT_EQ(hotKeys.ApplyHotKeys(vars),
            "The hot key F2 is already used by another program and cannot start or stop recordings. Please choose "
            "another key in Options.");
  EXPECT_TRUE(manager.IsRegistered(0x72));  // the stop key still works
  // Let go, and wait for the server to have done it: a disconnection alone is handled whenever the server
  // gets to it, possibly after the next grab.
  free(xcb_request_check(other, xcb_ungrab_key_checked(other, f2, root, 0)));
  xcb_disconnect(other);
  // The options are unchanged, yet the key that failed before must be tried again.
  EXPECT_EQ(hotKeys.ApplyHotKeys(vars), "");
  EXPECT_TRUE(manager.IsRegistered(0x71));
}

}  // namespace
}  // namespace pvx::recorder
