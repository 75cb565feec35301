#pragma once
// Test support: a character as the players and the session see it. It
// keeps its squad position, dies when killed, may be knocked out or have
// its turn, records the experience and the commands it is given and the
// keep-turn flag, and answers the attribute record the test sets
// (charisma, experience, perks), its posture and whether it is hidden.

#include <cstdint>
#include <vector>

#include "game/core/attributes.h"
#include "game/entity/entity.h"
#include "game/net/command.h"
#include "game/world/world.h"

class SquadMember : public Entity {
 public:
  // A new member in the World's entity table, owned by the player.
  static SquadMember* create(std::int32_t owner, std::int32_t slot = 0) {
    auto* member = new SquadMember;
    theWorld->allocateEntity(member);
    member->initDefaults();
    member->playerIndex = owner;
    member->guiSlot = slot;
    return member;
  }

  bool isActor() override { return actor; }
  bool isAlive() override { return alive; }
  bool isOnMap() override { return onMap; }
  bool isUnconscious() override { return unconscious && alive; }
  bool isHavingTurn() override { return havingTurn; }
  bool isStanding() override { return posture == "Stand"; }
  bool isCrouching() override { return posture == "Crouch"; }
  bool isProne() override { return posture == "Prone"; }
  bool isHidden() override { return hidden; }
  std::int32_t getGuiSlot() override { return guiSlot; }
  void setGuiSlot(std::int32_t slot) override { guiSlot = slot; }
  void kill(const String& death) override {
    alive = false;
    deaths.push_back(death);
  }
  bool addExperience(std::int32_t amount) override {
    experienceGained.push_back(amount);
    return false;
  }
  const Attributes& getAttributes() override { return attributes; }
  void setMemberFlag(bool on) override { memberFlag = on; }
  void doAction(const Command& command) override { actions.push_back(command); }

  void setCharisma(std::int32_t value) { attributes.stats[Stats::charisma] = value; }
  void setExperience(std::int32_t value) { attributes.traits[Traits::experience] = value; }

  bool actor = true;
  bool alive = true;
  bool onMap = true;
  bool memberFlag = true;
  bool unconscious = false;
  bool havingTurn = false;
  // None by default, as an entity that is no actor has.
  String posture;
  bool hidden = false;
  std::int32_t guiSlot = 0;
  Attributes attributes;
  std::vector<String> deaths;
  std::vector<std::int32_t> experienceGained;
  std::vector<Command> actions;
};
