/*
 * Pins down how a key code and a 16-bit modifier mask turn into a character, and how they turn
 * into a readable name. translateKey takes the mask by reference and also records the key in the
 * shared keyState table, so the tests follow the mask across calls and look up keyState after a
 * press and a release. keyName and keyCodeName are checked on their own, without a prior key
 * event.
 */
#include "engine/event/keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Keys, TranslateKeyCharacters) {
  struct Case {
    std::uint8_t key;
    std::uint16_t modifiers;
    char expected;
  };
  // Shift is given as the general bit plus one side bit, the same pair that pressing a shift key
  // sets in the flags test.
  const std::uint16_t none = 0, shiftL = modShift | modLShift, shiftR = modShift | modRShift;
  // Numeric expectations are ASCII codes, so 41 for key 48 with shift is ')'. Numpad digits ignore
  // shift: 149 still gives '5'. An expected 0 means the key has no character.
  const Case cases[] = {
      {65, none, 'a'},
      {65, shiftL, 'A'},
      {65, shiftR, 'A'},
      {65, modCaps, 'a'},
      {90, none, 'z'},
      {90, shiftL, 'Z'},
      {65, modNumLock, 'a'},
      {32, none, ' '},
      {32, shiftL, ' '},
      {48, none, '0'},
      {57, none, '9'},
      {48, shiftL, 41},
      {49, shiftL, 33},
      {50, shiftL, 64},
      {51, shiftL, 35},
      {52, shiftL, 36},
      {53, shiftL, 37},
      {54, shiftL, 94},
      {55, shiftL, 38},
      {56, shiftL, 42},
      {57, shiftL, 40},
      {39, none, '\''},
      {39, shiftL, '"'},
      {44, none, ','},
      {44, shiftL, '<'},
      {45, none, '-'},
      {45, shiftL, '_'},
      {46, none, '.'},
      {46, shiftL, '>'},
      {47, none, '/'},
      {47, shiftL, '?'},
      {59, none, ';'},
      {59, shiftL, ':'},
      {61, none, '='},
      {61, shiftL, '+'},
      {91, none, '['},
      {91, shiftL, '{'},
      {92, none, '\\'},
      {92, shiftL, '|'},
      {93, none, ']'},
      {93, shiftL, '}'},
      {96, none, '`'},
      {96, shiftL, '~'},
      {144, none, '0'},
      {153, none, '9'},
      {149, shiftL, '5'},
      {154, none, '.'},
      {156, none, '/'},
      {157, none, '*'},
      {158, none, '-'},
      {159, none, '+'},
      {155, none, 0},
      {10, none, 0},
      {129, none, 0},
      {0, none, 0},
      {255, none, 0},
      // The side bits alone do not make shift: only bit 0x001 counts.
      {65, modLShift, 'a'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << int(c.key) << " modifiers " << c.modifiers);
    std::uint16_t modifiers = c.modifiers;
    EXPECT_EQ(translateKey(c.key, true, modifiers), c.expected);
    EXPECT_EQ(modifiers, c.modifiers);  // ordinary keys leave the flags alone
    EXPECT_EQ(keyState[c.key], 1);
    // The release returns the same character as the press, so a caller has to use the down flag to
    // tell them apart.
    EXPECT_EQ(translateKey(c.key, false, modifiers), c.expected);
    EXPECT_EQ(keyState[c.key], 0);
  }
}

// A press sets a side bit and the general bit; a release clears the general bit only when the
// other side is up too. Left shift gives 0x003, right shift adds 0x004 for 0x007, releasing left
// leaves 0x005, and releasing right gives 0.
TEST(Keys, ModifierKeysUpdateTheFlags) {
  struct Step {
    std::uint8_t key;
    bool down;
    std::uint16_t after;
  };
  struct Sequence {
    const char* what;
    std::vector<Step> steps;
  };
  const Sequence sequences[] = {
      {"lshift, rshift, lshift up: shift stays while rshift is down",
       {{16, true, 0x003}, {17, true, 0x007}, {16, false, 0x005}, {17, false, 0x000}}},
      {"controls", {{18, true, 0x018}, {19, true, 0x038}, {18, false, 0x028}, {19, false, 0x000}}},
      {"alts", {{20, true, 0x0C0}, {21, true, 0x1C0}, {21, false, 0x0C0}, {20, false, 0x000}}},
      {"caps toggles on press only",
       {{12, true, 0x200}, {12, false, 0x200}, {12, true, 0x000}, {12, false, 0x000}}},
      {"numlock toggles on press only", {{33, true, 0x400}, {33, false, 0x400}, {33, true, 0x000}}},
      {"mixed", {{16, true, 0x003}, {12, true, 0x203}, {20, true, 0x2C3}, {16, false, 0x2C0}}},
  };
  for (const Sequence& s : sequences) {
    SCOPED_TRACE(s.what);
    // The mask starts clear for each sequence and then carries over from step to step, so the
    // order of the steps matters.
    std::uint16_t modifiers = 0;
    for (const Step& step : s.steps) {
      EXPECT_EQ(translateKey(step.key, step.down, modifiers), 0);
      EXPECT_EQ(modifiers, step.after) << "after key " << int(step.key);
      EXPECT_EQ(keyState[step.key], step.down ? 1 : 0);
    }
  }
}

// The caps flag is still set after its release, yet the letter stays lower case. Shift then gives
// 'B', so caps does not invert shift either.
TEST(Keys, CapsLockDoesNotChangeLetters) {
  std::uint16_t modifiers = 0;
  translateKey(keyCaps, true, modifiers);
  translateKey(keyCaps, false, modifiers);
  EXPECT_EQ(translateKey(keyA, true, modifiers), 'a');
  translateKey(keyRShift, true, modifiers);
  EXPECT_EQ(translateKey(keyA + 1, true, modifiers), 'B');
}

TEST(Keys, KeyNames) {
  struct Case {
    std::uint8_t key;
    std::uint16_t modifiers;
    const char* expected;
  };
  // Prefixes come out as shift, ctrl, alt, whichever side is held. Code 0 adds no name here,
  // although keyCodeName(0) is "null".
  const Case cases[] = {
      {65, 0, "A"},
      {65, modLShift, "<shift>A"},
      {65, modShift, "A"},  // only the side bits name a modifier
      {48, modRControl | modLAlt, "<ctrl><alt>0"},
      {129, modRShift | modLControl | modRAlt, "<shift><ctrl><alt>F1"},
      {0, modLShift, "<shift>"},
      {0, 0, ""},
      {34, 0, ""},
      {155, 0, "npenter"},
      {6, 0, "printscr"},
      {28, 0, "pgup"},
      {140, 0, "F12"},
      {153, 0, "numpad9"},
      {200, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(keyName(c.key, c.modifiers), c.expected);
  }
}

TEST(Keys, NameTableCoversTheListedCodes) {
  // 0-33, 39, 44-48..57, 59, 61, 65-90, 91-93, 96, 129-140, 144-159.
  int named = 0;
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end.
  for (int code = 0; code < 256; ++code) {
    if (*keyCodeName(static_cast<std::uint8_t>(code))) ++named;
  }
  // The terms follow the ranges listed above, 109 names in total; adding or removing a name means
  // changing this sum.
  EXPECT_EQ(named, 34 + 5 + 10 + 2 + 26 + 4 + 12 + 16);
  EXPECT_STREQ(keyCodeName(0), "null");
  EXPECT_STREQ(keyCodeName(33), "numlock");
  EXPECT_STREQ(keyCodeName(96), "grave");
  EXPECT_STREQ(keyCodeName(159), "add");
}

}  // namespace
