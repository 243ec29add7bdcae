// The keys a host hands over, as the editor's key events, and each press handled once when a host both hands
// it over and forwards it to the editor's window.
#include <gtest/gtest.h>

#include <vector>

#include "framework/platform/key_codes.h"
#include "framework/platform/keyboard.h"
#include "framework/vst3/host_keys.h"

namespace {

using namespace Steinberg;
using iplug::vst3::KeyEventFromVst3;
using iplug::vst3::KeyPressLedger;
using platform::TypedChar;
namespace vk = platform::vk;

TEST(HostKeys, TranslatesCodesCharactersAndModifiers) {
  struct Case {
    char16 key;
    int16 code;
    int16 mods;
    int vk;
    const char* text;
    bool shift, ctrl, alt;
  };
  const Case cases[] = {
      {0, KEY_RETURN, 0, vk::kReturn, "", false, false, false},
      {u'\r', KEY_RETURN, 0, vk::kReturn, "", false, false, false}, // a control character types nothing
      {0, KEY_ENTER, 0, vk::kReturn, "", false, false, false},      // the keypad's Enter is Return
      {0, KEY_LEFT, kShiftKey, vk::kLeft, "", true, false, false},
      {0, KEY_UP, 0, vk::kUp, "", false, false, false},
      {0, KEY_DOWN, 0, vk::kDown, "", false, false, false},
      {0, KEY_ESCAPE, 0, vk::kEscape, "", false, false, false},
      {0x8, KEY_BACK, 0, vk::kBack, "", false, false, false},
      {0, KEY_F1 + 2, 0, vk::kF1 + 2, "", false, false, false},
      {u'5', 0, 0, '5', "5", false, false, false},        // the character alone
      {0, KEY_NUMPAD7, 0, '7', "7", false, false, false}, // the keypad's digit without its character
      {0, KEY_DECIMAL, 0, 0xBE, ".", false, false, false},
      {0, VKEY_FIRST_ASCII + 'V', kCommandKey, 'V', "v", false, true, false}, // Ctrl+V by code alone
      {u'a', 0, kControlKey, 'A', "a", false, true, false},                   // either Ctrl bit
      {u'A', 0, kShiftKey, 'A', "A", true, false, false},
      {u'\u00e9', 0, kAlternateKey, 0, "\u00e9", false, false, true}, // no key of its own, still text
      {u' ', KEY_SPACE, 0, vk::kSpace, " ", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(c.key) << " code " << c.code);
    const std::optional<platform::Event> e = KeyEventFromVst3(c.key, c.code, c.mods, true);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->type, platform::EventType::KeyDown);
    EXPECT_EQ(e->vk, c.vk);
    EXPECT_EQ(e->utf8, c.text);
    EXPECT_EQ(e->mods.shift, c.shift);
    EXPECT_EQ(e->mods.ctrl, c.ctrl);
    EXPECT_EQ(e->mods.alt, c.alt);
  }
  EXPECT_FALSE(KeyEventFromVst3(0, KEY_MEDIA_PLAY, 0, true)) << "a key the editor has no name for";
  EXPECT_EQ(KeyEventFromVst3(0, KEY_RETURN, 0, false)->type, platform::EventType::KeyUp);
}

TEST(HostKeys, TypedTextFollowsPlainPressesWithText) {
  EXPECT_EQ(TypedChar(*KeyEventFromVst3(u'4', 0, 0, true))->utf8, "4");
  EXPECT_FALSE(TypedChar(*KeyEventFromVst3(0, KEY_RETURN, 0, true)));
  EXPECT_FALSE(TypedChar(*KeyEventFromVst3(u'v', 0, kCommandKey, true))) << "Ctrl+V is a command";
  EXPECT_FALSE(TypedChar(*KeyEventFromVst3(u'4', 0, 0, false))) << "releases type nothing";
}

TEST(HostKeys, EachPressIsHandledOnceWhicheverWayComesFirst) {
  const auto t0 = KeyPressLedger::Clock::now();
  const auto ms = [t0](int n) { return t0 + std::chrono::milliseconds(n); };
  KeyPressLedger ledger;

  // Handed over first, forwarded after: the forwarded copy is dropped, once.
  EXPECT_FALSE(ledger.HostPressSeen('3', ms(0)));
  ledger.HostPressHandled('3', true, ms(0));
  EXPECT_TRUE(ledger.WindowPressIsEcho('3', ms(5)));
  EXPECT_TRUE(ledger.HostRelease('3'));
  EXPECT_FALSE(ledger.WindowPressIsEcho('3', ms(50))) << "the next press of the key is a press of its own";

  // Forwarded first, handed over after: the host hears what the window's press did.
  EXPECT_FALSE(ledger.WindowPressIsEcho(vk::kReturn, ms(100)));
  ledger.WindowPressHandled(vk::kReturn, true, ms(100));
  EXPECT_EQ(ledger.HostPressSeen(vk::kReturn, ms(102)), std::optional<bool>(true));
  ledger.WindowRelease(vk::kReturn);
  EXPECT_FALSE(ledger.HostPressSeen(vk::kReturn, ms(200))) << "released: a new press";

  // A press only handed over is forgotten in time; one only forwarded whose release went elsewhere too.
  ledger.HostPressHandled('0', false, ms(300));
  ledger.WindowPressHandled('9', false, ms(300));
  const auto later = ms(300) + KeyPressLedger::kEchoWindow + std::chrono::milliseconds(1);
  EXPECT_FALSE(ledger.WindowPressIsEcho('0', later));
  EXPECT_FALSE(ledger.HostPressSeen('9', later));
}

// Sequences of arrivals of one key, as a host that hands presses over and forwards them too may mix them:
// 'H' handed over, 'h' its release handed over, 'W' at the window, 'w' the window's release; each with its
// time in ms. Every press is handled exactly once.
TEST(HostKeys, HeldKeysAndQuickRepeatsPairOffOneByOne) {
  struct Step {
    char what;
    int ms;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int presses; // how many presses the user made
  };
  const Case cases[] = {
      {"held: two handed over, then both copies", {{'H', 0}, {'H', 30}, {'W', 35}, {'W', 40}, {'h', 60}}, 2},
      {"held: two copies first, then both handed over", {{'W', 0}, {'W', 30}, {'H', 35}, {'H', 40}}, 2},
      {"handed over and released, then a new press at the window", {{'H', 0}, {'h', 50}, {'W', 200}}, 2},
      {"handed over, its copy lost, the key held again: the copy of the new press",
       {{'H', 0}, {'W', 5}, {'h', 50}, {'H', 200}, {'h', 250}, {'W', 260}},
       2},
      {"a copy arriving long after is a press of its own", {{'H', 0}, {'W', 700}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t0 = KeyPressLedger::Clock::now();
    KeyPressLedger ledger;
    int handled = 0;
    for (const Step& step : c.steps) {
      const auto at = t0 + std::chrono::milliseconds(step.ms);
      switch (step.what) {
      case 'H':
        if (!ledger.HostPressSeen(vk::kRight, at)) {
          ++handled;
          ledger.HostPressHandled(vk::kRight, true, at);
        }
        break;
      case 'h':
        EXPECT_TRUE(ledger.HostRelease(vk::kRight));
        break;
      case 'W':
        if (!ledger.WindowPressIsEcho(vk::kRight, at)) {
          ++handled;
          ledger.WindowPressHandled(vk::kRight, true, at);
        }
        break;
      case 'w':
        ledger.WindowRelease(vk::kRight);
        break;
      default:
        FAIL() << "no such step";
      }
    }
    EXPECT_EQ(handled, c.presses);
  }
}

} // namespace
