#pragma once
// The physics entity: a short-lived helper that moves another entity, its
// "Attached" one, under a velocity, an acceleration and (optionally)
// gravity, sweeping the entity's box against the map objects around it. A
// knocked-down actor, a weapon effect's object and the things on an opening
// trap door fall this way. It steps once a World tick and destroys itself
// as soon as a step leaves the moved entity exactly where it was, or once
// that entity is gone. It keeps nothing in any file of its own: its record
// is the plain Entity record.

#include <cstdint>

#include "engine/math/vec3.h"
#include "game/entity/entity.h"

// A box in world units, as the sweep tests it.
struct WorldBox {
  Vec3 min;
  Vec3 max;
};

// What a swept-box test found: when the moving box first touches the
// obstacle, where the moving entity then stands (flush with the face it
// reached), and the face's normal, pointing away from the obstacle.
struct SweptBoxHit {
  float time = 0.0f;
  Vec3 contact;
  Vec3 normal;
};

// The moving box a, whose entity stands at p, moves with velocity v; the
// first time at which it enters b, not later than bound. An axis counts
// only when the boxes then overlap strictly on the two other axes, so
// boxes that merely slide along a shared face never hit. On a tie between
// axes height comes first, then x, then z. False when nothing is hit by
// bound (a hit exactly at bound counts).
bool sweptBoxTest(const Vec3& p, const Vec3& v, float bound, const WorldBox& a, const WorldBox& b,
                  SweptBoxHit& hit);

class Physics : public Entity {
 public:
  class ClassTypePhysics : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Physics"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypePhysics classType;

  // Bits of options.
  static constexpr std::uint8_t collideOption = 0x01;
  static constexpr std::uint8_t gravityOption = 0x02;
  static constexpr std::uint8_t stickOption = 0x04;
  // Stored from the switches' fifth and sixth arguments; nothing reads them.
  static constexpr std::uint8_t option3 = 0x08;
  static constexpr std::uint8_t option4 = 0x10;
  // The switches never touch the top three bits.
  static constexpr std::uint8_t keptOptions = 0xE0;
  static constexpr float gravity = 9.8f;
  // The most sweeps one step makes; what a third still leaves is dropped.
  static constexpr int maxPasses = 3;

  // A new physics entity with a slot in the World.
  static Physics* create();
  // The physics entity that carries the entity now, or null.
  static Physics* carrying(EntityHandle moved);
  // A fall for the entity at the velocity, with the settings of a thing
  // that drops (an item or an effect let go in mid-air, what a trap door
  // opens under): collision and gravity, no sticking on a hit. It passes
  // through letGoBy (a body falling beside it that it would otherwise land
  // on), if any. Nothing when the entity table is full.
  static void startFall(EntityHandle moved, const Vec3& velocity, EntityHandle letGoBy, const char* name);

  Physics();

  ClassType& getClassType() override { return classType; }
  // The Entity defaults; no options, no motion; the step clock reset.
  void initDefaults() override;
  // Read back from a file, which holds none of the motion: it moves its
  // entity on from rest as its creators start it (or ends at its first
  // step when that entity is gone), never sleeping with it in mid-air.
  void postLoad() override;
  // One step: without options it sleeps; without its entity it ends;
  // otherwise it moves the entity by the time since the last step and ends
  // when that changed neither the entity's position nor its orientation.
  void think() override;
  // collide, gravity, stickOnHit, an argument nobody reads, and two bits
  // kept for their callers; then the step clock is reset, so the first
  // step comes one tick later.
  void setPhysicsFlags(bool collide, bool gravity, bool stickOnHit, bool unused, bool third,
                       bool fourth) override;
  // The velocity, the acceleration and the two values nothing reads; the
  // step clock stays.
  void setPhysicsState(const Vec3& newVelocity, const Vec3& newAcceleration, float scalar, const Vec3& vector,
                       float, float) override;
  // The last step is now; the next is one tick on.
  void resetStepClock();

  // The semi-implicit Euler step: the velocity first, then the
  // displacement of dt at the new velocity.
  Vec3 advanceVelocity(float dt);
  // Moves the attached entity by one step of dt: up to three sweeps, each
  // ending at the first obstacle hit with what is left of the motion. The
  // step never takes the entity below the bottom of the map's height range
  // (or, when it is below already, any lower): nothing there could stop a
  // fall through a hole in the map.
  void integrate(float dt);

  // ---- Fields.
  // World units per second, and per second squared.
  Vec3 velocity;
  Vec3 acceleration;
  float auxScalar = 0.0f;
  Vec3 auxVector;
  // The World's tick time when the step clock was last reset.
  float lastStepTime = 0.0f;
  std::uint8_t options = 0;
  // The entity the moved one passes through; not kept in files.
  EntityHandle passedThrough;

 private:
  // The first obstacle among the map objects around the box's path that
  // the entity reaches within the remaining time; best is the time to
  // beat, lowered to the hit's time.
  bool sweep(Entity& moved, const WorldBox& box, const Vec3& displacement, float remaining, float& best,
             SweptBoxHit& hit);
  // On a hit, the motion along the hit axis stops, or turns away from the
  // face.
  void stick(const Vec3& normal, Vec3& rest);
  void bounce(const Vec3& normal, Vec3& rest);
  // The entity stands at the point, and the map follows.
  static void placeAt(Entity& moved, const Vec3& point);
};
