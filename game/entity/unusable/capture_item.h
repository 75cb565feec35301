#pragma once
// The capture game's pieces. A CaptureItem is a team's flag lying on the
// map: a character of another team picks it up by using it and carries it
// (the flag follows its carrier, its attached entity, every think); a
// character of the flag's own team sends a displaced flag home by using
// it, and scores by using the flag at home while carrying enemy flags.
// A CaptureInvItem is the token of a carried flag in the carrier's
// inventory: when it leaves the inventory the flag is dropped where the
// holder stands. A FlagPoint is an invisible marker with a team index.

#include "game/entity/collectable/collectable.h"
#include "game/entity/entity.h"

class CaptureItem : public Entity {
 public:
  class ClassTypeCaptureItem : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "CaptureItem"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeCaptureItem classType;

  // What a capture at home adds to the capturing team's and player's
  // counters, per enemy flag.
  static constexpr std::int32_t teamCaptureScore = 1;
  static constexpr std::int32_t playerCaptureScore = 7;

  CaptureItem();

  ClassType& getClassType() override { return classType; }
  void initDefaults() override;
  // A flag placed before its home was known rests where it was placed.
  void postLoad() override;
  // Back to its home, with no carrier.
  void onCaptureDropped() override;
  // Follows the carrier while it has a living one; a carrier who died
  // leaves it where he lies.
  void think() override;
  bool isUsable() override { return true; }
  bool isCaptureItem() override { return true; }
  // The capture rules (capture_item.cpp). Answers success for every use
  // it acts on, and doesNothing for a use of another team's carried flag
  // by someone who is not its carrier.
  ActionResult use(EntityHandle user, EntityHandle target) override;
  // "CaptureItem": "InvObject", "Team", then the home ("Home X", "Home Y",
  // "Home Z"), then the Entity's fields.
  void stream(EntityStream& stream) override;

  // The team index of the user's player; 0 for a player index outside the
  // World's player list.
  static std::int32_t teamOfUser(Entity& user);

  // "Team": the team that owns the flag.
  std::int32_t team = 0;
  // Where the flag rests when it is home.
  Vec3 homePosition{};
  // "InvObject": the token made when the flag was last picked up.
  EntityHandle invObject;

 private:
  // A team no squad that enters joins: warned of as it is read.
  void warnOfTeamNoSquadJoins();
  void scoreCapturedFlags(Entity& user);
  // The user takes the flag: a token for it goes into the user's
  // inventory and the user becomes its carrier.
  void giveTo(Entity& user);
  // The carrier while a living one holds the flag, else null: a carrier who
  // died gives the flag up (dropFrom) where he lies.
  EntityHandle livingCarrier();
  // The carrier gives the flag up: it stays where it is, and his token
  // leaves his inventory.
  void dropFrom(Entity& carrier);
  void followCarrier();
  void markCaptureFlags();
};

class CaptureInvItem : public Collectable {
 public:
  class ClassTypeCaptureInvItem : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "CaptureInvItem"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeCaptureInvItem classType;

  CaptureInvItem();

  ClassType& getClassType() override { return classType; }
  void initDefaults() override;
  // Its flag goes home; then the token destroys itself.
  void onCaptureDropped() override;
  bool isCaptureItem() override { return true; }
  // A token never stacks with another one.
  bool isUnique() override { return true; }
  // The holder drops the flag where he stands (by using it); then the token
  // destroys itself. A flag that the holder no longer carries (it went home
  // with a capture), or whose current token this is not, is left alone.
  void onRemovedFromInventory(EntityHandle holder) override;
  // The flag this token stands for while it is the token the flag was last
  // given for; null for any other (a token left over in a damaged saved
  // game).
  CaptureItem* currentFlag();
  void stream(EntityStream& stream) override;
};

class FlagPoint : public Entity {
 public:
  class ClassTypeFlagPoint : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "FlagPoint"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeFlagPoint classType;

  FlagPoint();

  ClassType& getClassType() override { return classType; }
  void initDefaults() override;
  bool isFlagPoint() override { return true; }
  // "Flag Point": "TeamIndex", then the Entity's fields.
  void stream(EntityStream& stream) override;

  // "TeamIndex".
  std::int32_t teamIndex = 0;

 private:
  void markFlagPoint();
};
