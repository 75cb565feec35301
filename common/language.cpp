#include "common/language.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/report/error_record.h"
#include "engine/report/exception.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

Language language;

namespace {

// The tables that must be complete, in the order they are read: the first
// one that fails stops start-up and is the one named.
struct CheckedTable {
  Dictionary Language::*table;
  const char* name;
};
constexpr CheckedTable checkedTables[] = {
    {&Language::guiTable, "gui/gui_text.txt"},
    {&Language::helpTable, "gui/help_text.txt"},
    {&Language::reasonTable, "game/reason.txt"},
    {&Language::combatTable, "game/combat.txt"},
    {&Language::characterTable, "game/characters.txt"},
    {&Language::itemTable, "game/items.txt"},
    {&Language::ammoTable, "game/ammo.txt"},
    {&Language::weaponTable, "game/weapon.txt"},
    {&Language::tauntTable, "game/taunts.txt"},
};

// Merged into the rules table; any of them may be missing.
constexpr const char* rulesFiles[] = {"game/stat.txt", "game/skill.txt", "game/race.txt", "game/trait.txt",
                                      "game/perk.txt", "game/chems.txt", "game/misc.txt"};

constexpr const char* errorFiles[] = {"errors/generic.txt", "errors/network.txt", "errors/game.txt"};

// The tables whose texts go to the screen unchanged and so take the filter.
constexpr Dictionary Language::*filteredTables[] = {
    &Language::guiTable,  &Language::reasonTable,    &Language::combatTable, &Language::rulesTable,
    &Language::itemTable, &Language::characterTable, &Language::tauntTable,
};

}  // namespace

Language::Language() {
  setSubstitutions(&badWordTable);
  // Every table but the taunts is read through Find alone, which answers the
  // first text under a key: a later one, a correction put at the end or in a
  // later rules file, would never show. The taunts draw from all of theirs.
  for (Dictionary Language::*table :
       {&Language::guiTable, &Language::reasonTable, &Language::combatTable, &Language::rulesTable,
        &Language::ammoTable, &Language::weaponTable, &Language::itemTable, &Language::badWordTable,
        &Language::helpTable, &Language::characterTable})
    (this->*table).setRepeatsWarned(true);
}

String Language::fullPath(const String& name) const {
  if (name.isEmpty()) return String();
  if (name.text()[0] == '/') return localeFolder + name;
  return localeFolder + "/" + name;
}

bool Language::parseTextFile(Dictionary& table, const String& name) {
  // The sentinel closes every table: a file missing, cut short or broken
  // before its end has none.
  table.Load(fullPath(name));
  if (table.Find("sentinel") != "!") {
    reportFatal("language", 119, "Failed to parse: %s", name.text());
    return false;
  }
  return true;
}

bool Language::load(const String& folder, bool languageFilter) {
  localeFolder = folder;
  for (Dictionary Language::*table :
       {&Language::guiTable, &Language::reasonTable, &Language::combatTable, &Language::rulesTable,
        &Language::ammoTable, &Language::weaponTable, &Language::itemTable, &Language::badWordTable,
        &Language::helpTable, &Language::tauntTable, &Language::characterTable})
    (this->*table).clear();

  for (const CheckedTable& checked : checkedTables) {
    if (!parseTextFile(this->*checked.table, checked.name)) return false;
  }
  for (const char* name : rulesFiles) rulesTable.Load(fullPath(name));
  badWordTable.Load(fullPath("game/badwords.txt"));
  if (languageFilter) setSubstitutions(&badWordTable);
  return true;
}

void Language::setSubstitutions(const Dictionary* table) {
  for (Dictionary Language::*filtered : filteredTables) (this->*filtered).setSubstitutions(table);
  if (theWorld) theWorld->setSpeechFilter(table);
}

String Language::errorText(const String& key) const {
  Dictionary errors;
  for (const char* name : errorFiles) errors.Load(fullPath(name));
  String text = errors.Find(key);
  return text.isEmpty() ? key : text;
}

String Language::errorTextOf(const Exception& error) const { return errorText(error.message()); }

String Language::entityText(Entity& entity, const char* prefix) const {
  const String key = String(prefix) + entity.getInternalName();
  String text = (entity.isActor() ? characterTable : itemTable).Find(key);
  if (text.isEmpty() && theWorld) text = theWorld->speechDictionary.Find(key);
  return text;
}

String Language::entityName(Entity& entity) const {
  if (entity.getInternalName().isEmpty()) return String();
  String text = entityText(entity, "name_");
  return text.isEmpty() ? entity.getInternalName() : text;
}

String Language::entityDescription(Entity& entity) const {
  if (entity.getInternalName().isEmpty()) return String();
  return entityText(entity, "desc_");
}

void Language::exportEntityTexts(const Dictionary& table) const {
  std::vector<String> keys;
  table.getKeys(keys);
  static constexpr char namePrefix[] = "name_";
  static constexpr std::uint32_t prefixLength = sizeof namePrefix - 1;
  String previous;
  for (const String& key : keys) {
    // Equal keys are listed once per entry; one file each is enough.
    if (key.length() == previous.length() && std::memcmp(key.text(), previous.text(), key.length()) == 0)
      continue;
    previous = key;
    if (key.length() <= prefixLength || std::strncmp(key.text(), namePrefix, prefixLength) != 0) continue;
    const String identifier(key.text() + prefixLength);
    const String path = String("gui/kol/") + identifier + ".txt";
    // The identifier comes from data: it must not name a file outside the
    // data folders.
    if (!FileManager::acceptDataPath(path, "Entity texts file")) continue;
    const String text =
        String("\"") + table.Find(key) + "\"\r\n\"" + table.Find(String("desc_") + identifier) + "\"";
    const std::int32_t length = static_cast<std::int32_t>(text.length());
    // Written aside and put in place only when whole: a write cut short (a
    // full disk) keeps the file exported before.
    const bool written = fileManager.writeReplacing(
        path, [&](File& file) { return file.write(text.text(), length) == length; });
    if (!written) reportWarning("language", __LINE__, "Failed to write: %s", path.text());
  }
}

String textLookup(const Dictionary& table, const String& key) { return table.Find(key); }

String textLookup(const String& key) {
  String text = language.guiTable.Find(key);
  return text.isEmpty() ? language.rulesTable.Find(key) : text;
}
