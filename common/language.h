#pragma once
// The language tables: every text the player sees is a key looked up in one
// of these dictionaries, read at start-up from the locale folder. Nine of
// them must end up holding "sentinel" = "!" (a check that the file is there
// and was read to the end); the rules texts, the bad words and the error
// texts may be missing.
//
// The language filter is the bad-word table (words to replace and their
// replacements) set as the substitutions of the tables whose texts reach
// the screen as they are: the gui, reason, combat, rules, item, character
// and taunt tables and the World's speech texts. The help, ammo and weapon
// texts are never filtered.

#include "engine/string/string.h"
#include "engine/text/dictionary.h"

class Entity;
class Exception;

class Language {
 public:
  // The filter starts on, as the option that governs it does: every
  // filtered table takes the (still empty) bad-word table.
  Language();
  // The tables point at the bad-word table inside the object.
  Language(const Language&) = delete;
  Language& operator=(const Language&) = delete;

  // "" for an empty name; the folder and the name when the name begins
  // with '/'; else the folder, '/', the name.
  String fullPath(const String& name) const;
  // Loads the file into the table, then checks its sentinel. A table
  // without "sentinel" = "!" (a missing file included) is the fatal error
  // "Failed to parse: <name>"; false then.
  bool parseTextFile(Dictionary& table, const String& name);
  // Empties every table and reads them all from the folder. Stops at the
  // first table that fails its check (after the fatal report) and answers
  // false. With languageFilter set the filter is put on at the end.
  bool load(const String& folder, bool languageFilter);
  // Sets the substitutions of the filtered tables and of the World's speech
  // texts when a World exists; null takes the filter off.
  void setSubstitutions(const Dictionary* table);

  // The text of an error key from "errors/generic.txt", "errors/network.txt"
  // and "errors/game.txt", read afresh on every call (so that edits show at
  // once); the key itself when none of them holds it. Never filtered.
  String errorText(const String& key) const;
  String errorTextOf(const Exception& error) const;

  // "name_" + the entity's internal name in the character table (actors) or
  // the item table, then in the World's speech texts; else the internal
  // name itself. An empty internal name gives "".
  String entityName(Entity& entity) const;
  // The same with "desc_", ending in "" instead of the internal name.
  String entityDescription(Entity& entity) const;
  // Writes "gui/kol/<id>.txt" for every key "name_<id>" of the table: the
  // name and the description, each in quote marks, CR LF between. An id
  // that would leave the data folders is skipped with a warning, and so is
  // one whose file cannot be written whole (the file there stays as it was).
  void exportEntityTexts(const Dictionary& table) const;

  Dictionary guiTable;        // "gui/gui_text.txt"
  Dictionary reasonTable;     // "game/reason.txt"
  Dictionary combatTable;     // "game/combat.txt"
  Dictionary rulesTable;      // stat, skill, race, trait, perk, chems and misc texts merged
  Dictionary ammoTable;       // "game/ammo.txt"
  Dictionary weaponTable;     // "game/weapon.txt"
  Dictionary itemTable;       // "game/items.txt"
  Dictionary badWordTable;    // "game/badwords.txt": word = replacement
  Dictionary helpTable;       // "gui/help_text.txt"
  Dictionary tauntTable;      // "game/taunts.txt"
  String localeFolder;        // the folder given to load
  Dictionary characterTable;  // "game/characters.txt"

 private:
  // The first text of key in the entity's table, then the World's speech
  // texts; "" when none.
  String entityText(Entity& entity, const char* prefix) const;
};

extern Language language;

// A table's text for the key, through its substitutions; "" when absent.
String textLookup(const Dictionary& table, const String& key);
// The gui table's text, else the rules table's; "" when neither has one.
String textLookup(const String& key);
