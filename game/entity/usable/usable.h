#pragma once
// The base of the world objects that a character walks up to and uses
// (switches, alarms, containers and doors): it answers that it is usable
// and keeps the "Is Reuseable" value, which is stored and streamed but
// which no operation consults.
//
// It also plays the objects' sounds: "sound/" + name + ".wav", positioned
// at the object. The names come from entity files and missions (a door's or
// a container's "Type of sounds"), which may come from other players, so a
// name that would lead outside the data folders plays nothing and warns,
// once for each name however often the object sounds.

#include <cstdint>

#include "engine/file/manager/repeated_data_path.h"
#include "game/entity/entity.h"

class Usable : public Entity {
 public:
  class ClassTypeUsable : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Usable"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeUsable classType;

  // The channel of sounds that belong to no entity: lock sounds use it.
  static constexpr std::uint16_t sharedSoundChannel = 0;
  // The sound type of a usable object's sounds (the effects volume).
  static constexpr std::int32_t objectSoundType = 6;

  Usable();

  ClassType& getClassType() override { return classType; }
  void initDefaults() override;
  void stream(EntityStream& stream) override;
  bool isUsable() override { return true; }

  // Plays "sound/" + name + ".wav" at the object on the channel (velocity
  // 0, near and far distance 0, no loop, type 6). A name that is not a
  // relative path inside the data folders (absolute, with a drive, with a
  // ".." part) is refused and plays nothing, with a warning the first time
  // (a door opens and shuts again and again). Answers whether the sound was
  // handed on.
  bool playObjectSound(const String& name, std::uint16_t channel);
  // The object's own channel: its index in the World's entity table.
  std::uint16_t ownSoundChannel() const { return handle.index; }

  bool isReuseable = true;

 protected:
  // The revealed flag: bit value 8 of the stored map flags, and the draw
  // pass's own mark, so that the object is drawn without a sight test.
  void markRevealed();
  // Hands a checked sound path to the sound manager; tests listen here.
  virtual void sendObjectSound(std::uint16_t channel, const String& path);

 private:
  RepeatedDataPath refusedSounds_;
};
