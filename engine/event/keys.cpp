/*
 * Turns key codes into characters and readable names while tracking which keys are down.
 * translateKey records the key in the shared keyState, lets updateModifiers change the caller's
 * modifier word, and picks a character only for keys that are not modifiers. That word lives with
 * the caller, so the same one has to be passed for successive presses and releases, in order.
 * keyCodeName and keyName only read a table built at compile time.
 */
#include "engine/event/keys.h"

// Holds 1 for a key last reported down, otherwise 0; a std::uint8_t index cannot leave the 256
// entries.
std::uint8_t keyState[256] = {};

namespace {

struct NamedKey {
  std::uint8_t code;
  const char* name;
};

constexpr NamedKey namedKeys[] = {
    {0, "null"},      {1, "lbutton"},    {2, "rbutton"},    {3, "mbutton"},    {4, "apps"},
    {5, "scroll"},    {6, "printscr"},   {7, "pause"},      {8, "back"},       {9, "tab"},
    {10, "return"},   {11, "escape"},    {12, "caps"},      {13, "insert"},    {14, "delete"},
    {15, "clear"},    {16, "lshift"},    {17, "rshift"},    {18, "lcontrol"},  {19, "rcontrol"},
    {20, "lalt"},     {21, "ralt"},      {22, "lwin"},      {23, "rwin"},      {24, "left"},
    {25, "right"},    {26, "up"},        {27, "down"},      {28, "pgup"},      {29, "pgdn"},
    {30, "home"},     {31, "end"},       {32, "space"},     {33, "numlock"},   {39, "apostrophe"},
    {44, "comma"},    {45, "minus"},     {46, "period"},    {47, "slash"},     {48, "0"},
    {49, "1"},        {50, "2"},         {51, "3"},         {52, "4"},         {53, "5"},
    {54, "6"},        {55, "7"},         {56, "8"},         {57, "9"},         {59, "semicolon"},
    {61, "equals"},   {65, "A"},         {66, "B"},         {67, "C"},         {68, "D"},
    {69, "E"},        {70, "F"},         {71, "G"},         {72, "H"},         {73, "I"},
    {74, "J"},        {75, "K"},         {76, "L"},         {77, "M"},         {78, "N"},
    {79, "O"},        {80, "P"},         {81, "Q"},         {82, "R"},         {83, "S"},
    {84, "T"},        {85, "U"},         {86, "V"},         {87, "W"},         {88, "X"},
    {89, "Y"},        {90, "Z"},         {91, "lbracket"},  {92, "backslash"}, {93, "bracket"},
    {96, "grave"},    {129, "F1"},       {130, "F2"},       {131, "F3"},       {132, "F4"},
    {133, "F5"},      {134, "F6"},       {135, "F7"},       {136, "F8"},       {137, "F9"},
    {138, "F10"},     {139, "F11"},      {140, "F12"},      {144, "numpad0"},  {145, "numpad1"},
    {146, "numpad2"}, {147, "numpad3"},  {148, "numpad4"},  {149, "numpad5"},  {150, "numpad6"},
    {151, "numpad7"}, {152, "numpad8"},  {153, "numpad9"},  {154, "decimal"},  {155, "npenter"},
    {156, "divide"},  {157, "multiply"}, {158, "subtract"}, {159, "add"},
};

// The name table indexed by code, built once from the list above.
struct KeyNameTable {
  const char* names[keyCodeCount];
  constexpr KeyNameTable() : names() {
    // Codes without a name, such as 34, keep this empty string, so a lookup never yields null.
    for (const char*& name : names) name = "";
    for (const NamedKey& key : namedKeys) names[key.code] = key.name;
  }
};
// Because this is constexpr, a code in namedKeys at or above keyCodeCount stops the build instead
// of writing past the array.
constexpr KeyNameTable keyNameTable;

// Keys whose character depends only on shift: {key, plain, shifted}.
struct CharacterKey {
  std::uint8_t code;
  char plain;
  char shifted;
};

constexpr CharacterKey characterKeys[] = {
    {keySpace, ' ', ' '},    {keyApostrophe, '\'', '"'}, {keyComma, ',', '<'},     {keyMinus, '-', '_'},
    {keyPeriod, '.', '>'},   {keySlash, '/', '?'},       {keySemicolon, ';', ':'}, {keyEquals, '=', '+'},
    {keyLBracket, '[', '{'}, {keyBackslash, '\\', '|'},  {keyBracket, ']', '}'},   {keyGrave, '`', '~'},
    {keyDecimal, '.', '.'},  {keyDivide, '/', '/'},      {keyMultiply, '*', '*'},  {keySubtract, '-', '-'},
    {keyAdd, '+', '+'},
};

// The characters of the digit keys with shift, 0 to 9.
constexpr char shiftedDigits[10] = {')', '!', '@', '#', '$', '%', '^', '&', '*', '('};

void setFlag(std::uint16_t& modifiers, std::uint16_t flag, bool on) {
  modifiers = static_cast<std::uint16_t>(on ? modifiers | flag : modifiers & ~flag);
}

// Applies a modifier key to the flags and returns true; for other keys it returns false and leaves
// them untouched. Caps and Num Lock flip on the press alone, while shift, control and alt follow
// the key down and up.
bool updateModifiers(std::uint8_t key, bool down, std::uint16_t& modifiers) {
  switch (key) {
    case keyCaps:
      if (down) modifiers ^= modCaps;
      break;
    case keyNumLock:
      if (down) modifiers ^= modNumLock;
      break;
    case keyLShift:
      setFlag(modifiers, modLShift, down);
      break;
    case keyRShift:
      setFlag(modifiers, modRShift, down);
      break;
    case keyLControl:
      setFlag(modifiers, modLControl, down);
      break;
    case keyRControl:
      setFlag(modifiers, modRControl, down);
      break;
    case keyLAlt:
      setFlag(modifiers, modLAlt, down);
      break;
    case keyRAlt:
      setFlag(modifiers, modRAlt, down);
      break;
    default:
      return false;
  }
  // Worked out from both sides after the change: releasing left shift while right shift is held
  // clears modLShift but keeps modShift.
  setFlag(modifiers, modShift, modifiers & (modLShift | modRShift));
  setFlag(modifiers, modControl, modifiers & (modLControl | modRControl));
  setFlag(modifiers, modAlt, modifiers & (modLAlt | modRAlt));
  return true;
}

}  // namespace

// Returns 0 for modifier keys and for keys without a character, such as Tab. A release yields a
// character too, chosen by the modifiers at that moment.
char translateKey(std::uint8_t key, bool down, std::uint16_t& modifiers) {
  // Comes before the modifier test, which returns early, so that modifier keys are recorded as
  // well.
  keyState[key] = down ? 1 : 0;
  if (updateModifiers(key, down, modifiers)) return 0;

  bool shift = (modifiers & modShift) != 0;
  if (key >= keyA && key < keyA + 26) {
    // Letter codes are the capitals themselves: 65 gives 'A' with shift, and 65 - 65 + 'a' gives
    // 'a' without.
    return static_cast<char>(shift ? key : key - keyA + 'a');
  }
  if (key >= key0 && key < key0 + 10) {
    return shift ? shiftedDigits[key - key0] : static_cast<char>(key);
  }
  if (key >= keyNumpad0 && key < keyNumpad0 + 10) {
    return static_cast<char>('0' + (key - keyNumpad0));
  }
  for (const CharacterKey& c : characterKeys) {
    if (c.code == key) return shift ? c.shifted : c.plain;
  }
  return 0;
}

const char* keyCodeName(std::uint8_t key) { return key < keyCodeCount ? keyNameTable.names[key] : ""; }

// Prefixes come in a fixed order and once per kind, whichever side is held: key 65 with left shift
// and right control gives "<shift><ctrl>A".
String keyName(std::uint8_t key, std::uint16_t modifiers) {
  String name;
  if (modifiers & (modLShift | modRShift)) name += "<shift>";
  if (modifiers & (modLControl | modRControl)) name += "<ctrl>";
  if (modifiers & (modLAlt | modRAlt)) name += "<alt>";
  // The table names code 0 "null"; without this test a call for modifiers alone would end in that
  // word.
  if (key != keyNull) name += keyCodeName(key);
  return name;
}
