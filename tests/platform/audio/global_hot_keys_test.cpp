/*
 * Checks Windows-style calls for global atoms, keyboard layouts and system-wide hot keys, the last
 * against a real X server. The atom and English-layout tests run without asking for that server,
 * while the others begin with PVX_REQUIRE_X_SERVER. A hot key test allocates a window whose
 * handler collects messages, registers a combination, has the X server press it, and pumps
 * ProcessMessages until WM_HOTKEY arrives. The active layout and the server's keyboard map outlive
 * a single test, so the tests that change them put them back.
 */
#include "platform/audio/global_hot_keys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "platform/audio/keyboard_layout.h"
#include "tests/platform/audio/private_x_server.h"

namespace pvx {
namespace {

// The initializer is what matters: it registers the environment before main runs the tests, and
// GoogleTest then owns and deletes the object.
const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new test::XServerEnvironment);

// An atom that no longer exists gives length 0 and so an empty name, which is how the tests see
// that the last reference is gone.
std::string AtomName(ATOM atom) {
  char buffer[300];
  const std::uint32_t n = GlobalGetAtomNameA(atom, buffer, sizeof buffer);
  return std::string(buffer, n);
}

std::string KeyName(std::int32_t parameter) {
  char buffer[64];
  const int n = GetKeyNameTextA(parameter, buffer, sizeof buffer);
  return std::string(buffer, std::size_t(n));
}

TEST(GlobalAtoms, CountReferencesToOneNameAndRefuseEmptyOrLongNames) {
  const ATOM a = GlobalAddAtomA("pvx test atom");
  ASSERT_GE(a, 0xC000);
  EXPECT_EQ(GlobalAddAtomA("pvx test atom"), a);
  const ATOM b = GlobalAddAtomA("pvx other atom");
  EXPECT_NE(b, a);
  EXPECT_EQ(AtomName(a), "pvx test atom");
  // Zero means success here; a failed delete returns the atom itself. The name was added twice, so
  // it takes two deletes to go.
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(AtomName(a), "pvx test atom");  // one reference left
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(AtomName(a), "");
  EXPECT_EQ(GlobalDeleteAtom(a), a);  // gone already
  EXPECT_EQ(GlobalDeleteAtom(b), 0);
  EXPECT_EQ(GlobalAddAtomA(""), 0);
  // Atom names may have at most 255 bytes, so 256 is the shortest length refused.
  EXPECT_EQ(GlobalAddAtomA(std::string(256, 'x').c_str()), 0);
}

TEST(KeyboardLayouts, TheEnglishLayoutNamesKeysAsAUsKeyboardDoes) {
  EXPECT_EQ(LoadKeyboardLayoutA("00000407", KLF_NOTELLSHELL), 0u);
  const HKL english = LoadKeyboardLayoutA("00000409", KLF_NOTELLSHELL);
  ASSERT_NE(english, 0u);
  HKL installed[4] = {};
  // Loading the English layout does not add it to the list, which holds just the system's own.
  ASSERT_EQ(GetKeyboardLayoutList(4, installed), 1);
  EXPECT_NE(installed[0], english);
  // Activation returns the layout that was active before, kept here to be restored below.
  const HKL system = ActivateKeyboardLayout(english, 0);
  EXPECT_EQ(system, installed[0]);
  const struct {
    std::uint32_t vk;
    std::uint32_t scan;
    bool extended;
    const char* name;
  } cases[] = {
      {0x71, 0x3C, false, "F2"},      {0x41, 0x1E, false, "A"},        {0x5A, 0x2C, false, "Z"},
      {0x30, 0x0B, false, "0"},       {0x24, 0x47, true, "Home"},      {0x67, 0x47, false, "Num 7"},
      {0x2E, 0x53, true, "Delete"},   {0x10, 0x2A, false, "Shift"},    {0x11, 0x1D, false, "Ctrl"},
      {0x12, 0x38, false, "Alt"},     {0x87, 0x76, false, "F24"},      {0xB3, 0x00, false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MapVirtualKeyA(c.vk, MAPVK_VK_TO_VSC), c.scan) << c.vk;
    EXPECT_EQ(MapVirtualKeyExA(c.vk, MAPVK_VK_TO_VSC, english), c.scan) << c.vk;
    // The scan code sits from bit 16 up and bit 24 marks an extended key: Home gives 0x1470000,
    // while the same scan code 0x47 without that bit is "Num 7".
    EXPECT_EQ(KeyName(std::int32_t((c.scan << 16) | (c.extended ? 0x1000000 : 0))), c.name) << c.vk;
  }
  EXPECT_EQ(ActivateKeyboardLayout(system, 0), english);
  EXPECT_TRUE(UnloadKeyboardLayout(english));
  // An unloaded layout can't be activated, and the failed attempt leaves the system layout active.
  EXPECT_EQ(ActivateKeyboardLayout(english, 0), 0u);
  EXPECT_EQ(GetKeyboardLayout(0), system);
}

TEST(KeyboardLayouts, TheSystemLayoutNamesKeysAfterTheirXSymbols) {
  PVX_REQUIRE_X_SERVER();
  const struct {
    std::uint32_t vk;
    const char* name;
  } cases[] = {{0x41, "A"}, {0x71, "F2"}, {0x10, "Shift"}, {0x11, "Ctrl"}, {0x24, "Home"}, {0x20, "Space"}, {0x35, "5"}};
  for (const auto& c : cases) {
    const std::uint32_t keycode = MapVirtualKeyA(c.vk, MAPVK_VK_TO_VSC);
    // Under the system layout the scan code is the X keycode, and X keycodes start at 8.
    ASSERT_GE(keycode, 8u) << c.vk;
    EXPECT_EQ(KeyName(std::int32_t(keycode << 16)), c.name) << c.vk;
  }
  EXPECT_EQ(MapVirtualKeyA(0x07, MAPVK_VK_TO_VSC), 0u);  // no such virtual key
}

TEST(GlobalHotKeys, GrabsCombinationsOnceAndPostsTheirPresses) {
  PVX_REQUIRE_X_SERVER();
  std::vector<TMessage> received;
  const HWND wnd = AllocateHWnd([&](TMessage& m) { received.push_back(m); });
  ASSERT_TRUE(RegisterHotKey(wnd, 7, MOD_SHIFT | MOD_ALT, 0x75));  // Shift+Alt+F6 (Ctrl+Alt+Fn switches consoles)
  EXPECT_FALSE(RegisterHotKey(wnd, 8, MOD_SHIFT | MOD_ALT, 0x75));  // the same combination
  EXPECT_FALSE(RegisterHotKey(wnd, 7, MOD_CONTROL, 0x76));            // the same identifier
  EXPECT_FALSE(RegisterHotKey(wnd, 9, 0, 0x07));                      // a key with no keycode

  ASSERT_TRUE(test::TPrivateXServer::Press("shift+alt+F6"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (received.empty() && std::chrono::steady_clock::now() < deadline) ProcessMessages(std::chrono::milliseconds(100));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].Msg, WM_HOTKEY);
  EXPECT_EQ(received[0].WParam, 7u);
  // The key is in the high word and the modifiers in the low one: 0x750000 with Shift (4) and Alt
  // (1) gives 0x750005.
  EXPECT_EQ(received[0].LParam, std::intptr_t((0x75 << 16) | MOD_SHIFT | MOD_ALT));

  EXPECT_TRUE(UnregisterHotKey(wnd, 7));
  EXPECT_FALSE(UnregisterHotKey(wnd, 7));
  ASSERT_TRUE(test::TPrivateXServer::Press("shift+alt+F6"));
  // A message that must not come can't be waited for, so events are pumped for a fixed time and
  // the count must stay at 1.
  ProcessMessages(std::chrono::milliseconds(300));
  EXPECT_EQ(received.size(), 1u);
  DeallocateHWnd(wnd);
}

// Swaps what two keycodes produce, as a keyboard-map change would; through a connection of its own.
void SwapKeycodes(xcb_keycode_t a, xcb_keycode_t b) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  std::vector<xcb_keysym_t> symbols[2];
  std::uint8_t perKeycode = 0;
  for (int k = 0; k < 2; ++k) {
    xcb_get_keyboard_mapping_reply_t* reply =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, k == 0 ? a : b, 1), nullptr);
    ASSERT_NE(reply, nullptr);
    perKeycode = reply->keysyms_per_keycode;
    symbols[k].assign(xcb_get_keyboard_mapping_keysyms(reply), xcb_get_keyboard_mapping_keysyms(reply) + perKeycode);
    free(reply);
  }
  // Waiting for the check makes sure the server has handled the request before the connection
  // closes. It returns null on success, which free accepts.
  free(xcb_request_check(c, xcb_change_keyboard_mapping_checked(c, 1, a, perKeycode, symbols[1].data())));
  free(xcb_request_check(c, xcb_change_keyboard_mapping_checked(c, 1, b, perKeycode, symbols[0].data())));
  xcb_disconnect(c);
}

TEST(GlobalHotKeys, FollowTheirKeyToANewKeycodeWhenTheKeyboardMapChanges) {
  PVX_REQUIRE_X_SERVER();
  std::vector<TMessage> received;
  const HWND wnd = AllocateHWnd([&](TMessage& m) { received.push_back(m); });
  ASSERT_TRUE(RegisterHotKey(wnd, 3, MOD_SHIFT, 0x76));  // Shift+F7
  // Both keycodes are read before the swap, as afterwards the same calls give the exchanged ones.
  const auto f7 = xcb_keycode_t(MapVirtualKeyA(0x76, MAPVK_VK_TO_VSC));
  const auto f8 = xcb_keycode_t(MapVirtualKeyA(0x77, MAPVK_VK_TO_VSC));
  // Each event gets its own time, however long the one before it took on a busy machine.
  const auto deliverUntil = [](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) ProcessMessages(std::chrono::milliseconds(50));
    return done();
  };
  SwapKeycodes(f7, f8);
  // The change reaches this process as an event, so messages are pumped until F7 maps to F8's old
  // keycode, and only then is the key pressed.
  ASSERT_TRUE(deliverUntil([&] { return MapVirtualKeyA(0x76, MAPVK_VK_TO_VSC) == f8; }));
  ASSERT_TRUE(test::TPrivateXServer::Press("shift+F7"));  // now the keycode that was F8's
  ASSERT_TRUE(deliverUntil([&] { return !received.empty(); }));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].WParam, 3u);
  EXPECT_TRUE(UnregisterHotKey(wnd, 3));
  // Swapping the same pair again restores the map for whatever test uses this server next.
  SwapKeycodes(f7, f8);
  DeallocateHWnd(wnd);
}

}  // namespace
}  // namespace pvx
