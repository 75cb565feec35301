#pragma once
// An overlay: a second sprite layer that an entity's sequence script opens
// on top of the entity for one play of a sequence (a muzzle flash, a
// splash), attached to and owned by that entity. It is silent and
// transient, sorts over what it covers at equal depth (top layer) and is
// drawn again in the scene's later pass; it goes when its sequence ends,
// or at once when its sprite has no such sequence.

#include "game/entity/entity.h"

class Overlay : public Entity {
 public:
  class ClassTypeOverlay : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Overlay"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeOverlay classType;

  // Appended to the owner's sequence name to name the overlay's.
  static constexpr const char* sequenceSuffix = "Overlay";

  Overlay();

  ClassType& getClassType() override { return classType; }
  // The Entity defaults; transient, top layer, second pass, not showing.
  void initDefaults() override;
  void stream(EntityStream& stream) override;
  // Read back showing, it plays the sequence it showed again from its start
  // and is its entity's overlay again.
  void postLoad() override;
  // Not showing any more, and gone.
  void onSequenceEnd() override;
  void think() override { stepSequence(); }
  void playSound(std::int32_t) override {}
  bool isTransient() override { return true; }
  bool isOverlayActive() override { return isCurrent; }
  // Takes the orientation (and its owner's place) and the sprite, and
  // plays sequence + "Overlay"; without that sequence it goes at once.
  void startOverlay(const String& sprite, const String& sequence, const Matrix3& orientation) override;

  // ---- Fields.
  bool isCurrent = false;

 private:
  void markAsOverlay();
  // Its sprite is being set: the end of the "default" that starts with it
  // is not the end of the overlay (run time only).
  bool settingSprite_ = false;
  // Read from a stream, not made during the load (run time only).
  bool readBack_ = false;
};
