#pragma once
// A door: the usable world object that opens and closes a doorway. Its
// state ("Closed", "Opening", "Opened", "Closing", "Death") picks the
// sprite sequence; the map state changes when opening or closing starts
// (an open door carries the transient map flag, which movement, collision
// and line-of-fire searches pass over), and the sequence only shows it.
//
// Locks are worked by keys (items whose Tag Name is the door's), by the
// lockpick skill, by switches and by scripts. A door may close by itself
// after a time, open by itself while a squad member of any side is near
// (a sensor door), drop what stands on it (a trap door), be worked only
// through switches and cut a living actor in the doorway in half when it
// closes (a laser door), or break when an explosion hits it.

#include <cstdint>

#include "game/entity/usable/usable.h"

class Door : public Usable {
 public:
  class ClassTypeDoor : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Door"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeDoor classType;

  // The state names; each is also the base of its sequence's name.
  static constexpr const char* stateClosed = "Closed";
  static constexpr const char* stateOpening = "Opening";
  static constexpr const char* stateOpened = "Opened";
  static constexpr const char* stateClosing = "Closing";
  static constexpr const char* stateDeath = "Death";

  // The codes of playSound: the lock's sounds, and the sound event of a
  // sprite sequence (the door's own open, shut and destroy sounds).
  enum SoundCode : std::int32_t {
    rattleSound = 0,
    unlockedSound = 1,
    pickedSound = 2,
    electronicPickSound = 3,
    sequenceSound = -44,
  };

  Door();

  ClassType& getClassType() override { return classType; }
  // The Usable defaults, the table's defaults, revealed, and the first
  // engine think after one second.
  void initDefaults() override;
  void stream(EntityStream& stream) override;
  // The state from Is Open, the map state to match, then its sequence.
  void postLoad() override;
  void onSequenceEnd() override;
  // The sprite stepper, then the sensor.
  void think() override;
  // The auto close, of a door that has finished opening.
  void gameThink() override;
  void playSound(std::int32_t code) override;

  bool isUsable() override { return !trapDoor; }
  bool isDoor() override { return true; }
  bool isTrapDoor() override { return trapDoor; }
  ActionResult use(EntityHandle user, EntityHandle target) override;
  String getCurrentAction() override { return state; }
  // The lockpick skill.
  ActionResult applySkill(const String& skill, EntityHandle user, EntityHandle item) override;
  // Neither a laser door nor a broken one takes the lockpick.
  bool acceptsSkill(const String& skill) override { return skill == "lockpick" && !laserDoor && broken == 0; }
  // Only an explosion breaks a breakable door, and only once.
  void takeDamage(CombatMessage& message) override;
  bool isOpen() override { return open; }
  bool isClosed() override { return !open; }
  bool isLocked() override { return locked; }
  // A plain door always opens: it becomes passable.
  bool canOpen(EntityHandle allowed) override;
  // Something other than the allowed entity stands in the doorway (a
  // laser door cuts living actors there in half and is never blocked).
  bool isBlockedBy(EntityHandle allowed) override;
  // True opens, false closes, whatever the lock (scripts, switches, the
  // sensor).
  void setActivated(bool on) override;
  bool isActivated() override { return activated; }
  // A door that is not lockable is always unlocked by it.
  void setLocked(bool value) override;

  // The state name and its sequence; an unknown name changes nothing. An
  // opening or closing whose sequence the sprite lacks ends at once.
  virtual void setState(const String& name);
  // The map state of the open door: passable; a trap door drops what
  // stands on it.
  virtual void setOpen();
  // The map state of the closed door: blocking.
  virtual void setClosed();

  // The sensor's look: opens while the nearest squad member of any player
  // is within range, closes otherwise, and decides when to look again.
  void updateSensor();

  // ---- Fields, in the stored order.
  bool open = false;                   // "Is Open"
  bool openOutwards = false;           // "Open Outwards"
  bool locked = false;                 // "Is Locked"
  bool lockable = false;               // "Is Lockable"
  std::int32_t chanceToUnlock = 0;     // "Chance to Unlock": 0 cannot be picked
  bool autoClose = false;              // "Auto Close"
  std::int32_t timeOpen = 10;          // "Time Open", seconds
  bool canBreak = false;               // "CanBreak"
  String typeOfSounds = "woodenDoor";  // "Type of sounds"
  bool sensorOpen = false;             // "Sensor Open"
  float sensorRange = 3.0f;            // "Sensor Range", world units
  bool trapDoor = false;               // "Trap Door"
  bool laserDoor = false;              // "Laser Door"
  // Not stored.
  String state;
  bool activated = false;
  // The World's tick time before which the sensor does not look.
  float nextSensorCheck = 1.0f;

 private:
  // A sensor door whose range reaches nobody: warned of as it is read.
  void warnOfBlindSensor();
  // An auto-closing door that stays open no time: warned of as it is read.
  void warnOfNoTimeOpen();
  // Drops what stands on an opening trap door.
  void dropWhatStandsOn();
  // The lock part of use: unlocking with a key or a switch, locking with
  // a key. Answers true when the use ends there.
  bool useLock(Entity* user, Entity* target, bool throughSwitch, ActionResult& result);
};
