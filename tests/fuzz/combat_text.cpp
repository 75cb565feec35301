// Composes combat, refusal and reason messages over language tables made of
// arbitrary bytes: the bytes up to the first zero byte are the combat table
// ("game/combat.txt"), the rest the reason table ("game/reason.txt"); the
// last bytes choose what each message says (damage, shots, location,
// critical effects, failure bits, a reason key taken from the reason
// table's own keys). Templates, "_Size" counts and tokens of any shape must
// neither crash nor leave a shown line with a token in it.

#include "game/core/combat_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/language.h"
#include "engine/report/error_record.h"
#include "game/core/reason_message.h"
#include "game/entity/entity.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz::check;

// A character whose gender and life the input sets.
class Person : public Entity {
 public:
  bool isActor() override { return true; }
  bool isAlive() override { return alive; }
  bool isMale() override { return gender == 0; }
  bool isFemale() override { return gender == 1; }
  String getCurrentAction() override { return "Stand"; }
  bool addExperience(std::int32_t) override { return true; }

  bool alive = true;
  int gender = 0;
};

// Every shown line: no token may be left in it. A combat line holds no
// "<" at all; a reason text may keep a lone "<" without a ">".
class Screen : public WorldHandler {
 public:
  void onEntityMessage(EntityHandle, std::int32_t, const String& text, std::uint8_t, std::uint32_t) override {
    checkLine(text);
  }
  void onMessage(const String& text, std::int32_t, std::uint8_t, std::uint32_t) override { checkLine(text); }
  void onEntityText(EntityHandle, const String& text, std::uint32_t) override { checkLine(text); }
  bool onEntitySpeech(EntityHandle, const String&, std::uint32_t) override { return true; }
  void checkLine(const String& text) const {
    if (reasons)
      check(!(text.find("<") >= 0 && text.find(">") >= 0));
    else
      check(text.find("<") < 0);
  }
  bool reasons = false;
};

struct Stage {
  World world;
  Screen screen;
  Person* people[2] = {new Person, new Person};

  Stage() {
    theWorld = &world;
    world.worldHandler = &screen;
    world.players.resize(3);
    world.players[1].setType(Player::typeHuman);
    world.players[2].setType(Player::typeAI);
    for (Person* p : people) {
      world.allocateEntity(p);
      p->initDefaults();
      p->internalName = "Person";
      p->displayName = "Person";
    }
  }
};

Stage& stage() {
  static Stage* s = new Stage;
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  warningRecord.handler = nullptr;
  Stage& s = stage();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find('\0');
  const std::string combat = bytes.substr(0, split);
  const std::string reasons = split == std::string::npos ? std::string() : bytes.substr(split + 1);
  language.combatTable.clear();
  language.reasonTable.clear();
  language.combatTable.parse(combat.data(), combat.size(), "game/combat.txt");
  language.reasonTable.parse(reasons.data(), reasons.size(), "game/reason.txt");
  forgetGenderWords();
  seedCombatTextRandom(1);

  // The choices, from the input's last bytes.
  std::size_t at = 0;
  auto next = [&]() -> std::int32_t {
    if (size == 0) return 0;
    const std::int32_t v = data[size - 1 - at % size];
    ++at;
    return v;
  };
  Person& a = *s.people[0];
  Person& t = *s.people[1];
  for (int round = 0; round < 4; ++round) {
    a.gender = next() % 3;
    t.gender = next() % 3;
    a.playerIndex = next() % 3;
    t.playerIndex = next() % 3;
    t.alive = next() % 4 != 0;
    CombatMessage m;
    m.attacker = a.handle;
    m.target = next() % 5 == 0 ? a.handle : next() % 7 == 0 ? EntityHandle() : t.handle;
    m.damage = next() * 3 - 100;
    m.shots = next() % 3;
    m.location = next() % 11 - 1;
    m.critical.hitFlags = static_cast<std::uint8_t>(next());
    m.critical.megaFlags = static_cast<std::uint8_t>(next() & 1);
    m.critical.fumbleFlags = static_cast<std::uint8_t>(next() % 4 == 0 ? next() : 0);
    m.critical.crippledMask = static_cast<std::uint8_t>(next());
    m.critical.effectValue = static_cast<std::uint16_t>(next() % 4);
    s.screen.reasons = false;
    m.display();

    LineOfFireResult refusal;
    refusal.failFlags = static_cast<std::uint16_t>(next() << 4 | next());
    CombatResultMessage(a.handle, refusal).display();

    s.screen.reasons = true;
    ActionResult result;
    result.flags = next() % 2 == 0 ? 0 : next() << 1;
    std::vector<String> keys;
    language.reasonTable.getKeys(keys);
    if (!keys.empty()) {
      const String& key = keys[static_cast<std::size_t>(next()) % keys.size()];
      if (key.length() > 4) result.key = key.substr(4);
    }
    result.thing = next() % 2 == 0 ? t.handle : EntityHandle();
    result.amount = next() - 128;
    result.location = next() % 10 - 1;
    result.experience = next() % 50 - 10;
    result.report(a.handle);
  }
  language.combatTable.clear();
  language.reasonTable.clear();
  return 0;
}
