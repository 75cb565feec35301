#pragma once
// The projectile and effect mover: a short-lived sprite that either flies
// from a shot's origin toward its destination, one step a frame with the
// frame's step size, or plays an effect sequence once, a number of times
// or until it is removed. Its owner (the entity it is attached to) makes
// it, hears its sounds and is told when the flight ends (with the point
// it reached) or the effect is over; then it destroys itself. A stale
// owner is the null entity, so an orphan still ends.

#include <cstdint>

#include "game/entity/entity.h"

class Unusable : public Entity {
 public:
  class ClassTypeUnusable : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Unusable"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeUnusable classType;

  enum Mode : std::int32_t { projectile = 1, repeatCount = 2, repeatForever = 3 };

  // A new mover with a slot in the World.
  static Unusable* create();

  Unusable();

  ClassType& getClassType() override { return classType; }
  // The Entity defaults; an effect played once, passed over by searches.
  void initDefaults() override;
  // The Entity fields; searches pass over it whatever flags were read.
  void stream(EntityStream& stream) override;
  // Repeats the sequence, or tells the owner (the arrival point or the
  // end of the effect) and destroys itself.
  void onSequenceEnd() override;
  // A mover removed while it still shows its effect (the World cleared,
  // the map object removed) ends its owner's effect as at its end, so
  // that no effect outlives its picture.
  void destroy() override;
  // The next sequence step, then in flight the next move.
  void think() override;
  // The sprite's sound codes are the owner's to play.
  void playSound(std::int32_t code) override;
  bool isTransient() override { return true; }
  // One step of the flight: it ends when the step would pass the
  // destination, when it would not move the projectile at all, or,
  // stopping at obstacles, one step back from the first object on the
  // step's line.
  void moveStep() override;
  // Becomes a projectile at the transform with the sprite, one unit on
  // toward the destination, or less where that is nearer; stopping at
  // obstacles, not past one within that unit.
  void launchProjectile(const Matrix34& transform, const String& sprite, const Vec3& goal,
                        bool stop) override;
  // Plays the sequence of the sprite at the transform: repeats times, or
  // until it is removed when repeats is 0.
  void startEffect(const Matrix34& transform, const String& sprite, const String& sequence,
                   std::int32_t repeats) override;

  // ---- Fields.
  std::int32_t moverMode = repeatCount;
  Vec3 destination;
  std::int32_t repeatsLeft = 0;
  bool stopAtObstacles = false;
  // Who fired it, set before the launch: the start clears the shooter's
  // own body, which a flight that stops at obstacles does not stop at
  // (run time only).
  EntityHandle shooter;
  // The owner was told that the effect ended, or is to be told nothing.
  bool ownerTold = false;

 private:
  // The sequence was started again from its end during the last step, so
  // its step went back for that reason and not by a loop (run time only).
  bool restarted_ = false;
  // An effect's sprite is being set: the "default" that starts with it is
  // not the effect's sequence, and its end is no play (run time only).
  bool settingEffectSprite_ = false;
  // The owner is told that the flight ended here, and the mover goes.
  void arrive();
  // Warns that the sprite's sequence gives a flight no forward step.
  void reportStuckSequence();
  // Whether the move from where the mover is meets an object other than the
  // mover and the one passed (its shooter at the start, or none).
  bool meetsObstacle(const Vec3& move, Entity* passed);
  // Makes sure a mover whose sprite runs nothing still ends.
  void endWithoutSequence();
  // A play of a counted effect ended by its script jumping back: the next
  // play runs on, or the effect is over.
  void endLoopedPlay();
  Entity& owner();
};
