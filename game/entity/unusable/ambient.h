#pragma once
// The map's background sounds, two invisible markers placed in the editor:
// an Ambient is a looping positioned sound that a mission script switches
// on and off; an AmbientFX plays a one-shot positioned sound again and
// again after a random wait drawn from the World's generator. Each plays
// on the channel numbered by its entry in the World's entity table, so a
// new sound of the entity takes the place of its last one.
//
// A registered Ambient leaves its channel's record (sound, place, reach,
// looping) with the sound manager, stopped: the manager starts and stops
// the sample itself as the listener comes near (the three nearest ambient
// loops play).

#include <cstdint>

#include "game/entity/entity.h"
#include "game/entity/unusable/periphery.h"

class Ambient : public Entity {
 public:
  class ClassTypeAmbient : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Ambient"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeAmbient classType;

  // The loop's sound type: the sound manager's ambient loops.
  static constexpr std::int32_t soundType = 5;

  Ambient();

  ClassType& getClassType() override { return classType; }
  // The Entity defaults, "Unnamed Ambient", switched on, a marker.
  void initDefaults() override;
  void stream(EntityStream& stream) override;
  // Registers the loop when switched on.
  void postLoad() override;
  // Releases the channel first.
  void destroy() override;
  // Registers the loop when switched on from off; stops and releases it
  // when switched off from on; nothing otherwise.
  void setActivated(bool on) override;
  bool isActivated() override { return activated; }

  // ---- Fields.
  String soundFile;
  float minRadius = 0.0f;
  float maxRadius = 0.0f;
  bool activated = true;

 private:
  void registerLoop();
  // A Max Radius that leaves the loop unheard: warned of as it is read.
  void warnOfSilentReach();
  void markAsMarker();
};

class AmbientFX : public Entity {
 public:
  class ClassTypeAmbientFX : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "AmbientFX"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeAmbientFX classType;

  static constexpr std::int32_t soundType = 5;
  // Near and far distance of every play.
  static constexpr float reach = 30.0f;

  AmbientFX();

  ClassType& getClassType() override { return classType; }
  void initDefaults() override;
  // Times below 0 read from a file are taken as 0, with a warning.
  void stream(EntityStream& stream) override;
  // The first play one second after the mission is loaded.
  void postLoad() override;
  // Plays the sound and waits Random::range(Minimum Time, Maximum Time)
  // seconds, at least one tick.
  void think() override;

  // ---- Fields.
  String soundToPlay;
  std::int32_t minimumTime = 60;
  std::int32_t maximumTime = 60;

 private:
  void markAsMarker();
  periphery::RepeatedDataName soundName_;
};
