#pragma once
// Fixtures of the actor's movement and action-point tests: a World made
// current with the grid map (tests/support/grid_map.h) and a data tree
// holding the walker sprite, whose sequences carry their strides; actors
// placed on the map with the brain a test asks for; a brain that records
// what the walk asks of it; a listener for what a player would be shown.
//
// The walker sprite is 2 × 8 × 2 cells. Its walking, running and climbing
// sequences loop over four frames of 8 directions and stride 0.25, 0.5 and
// 0.25 world units a frame; "StandPickup" has an action frame; the
// posture changes and the falls are one frame long.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/language.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "game/core/attribute_groups.h"
#include "game/entity/actor/actor.h"
#include "game/world/frame_source.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/grid_map.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/sprite_parts.h"

namespace walker_test {

// Strides of the sequences, world units a frame.
constexpr float walkStride = 0.25f;
constexpr float runStride = 0.5f;

// A brain that is an AI, records the blockers and entities the walk shows
// it, and takes a blocker when told to.
class RecordingBrain : public Entity {
 public:
  bool isAI() override { return true; }
  bool blocksMove(MapObjectCore* object) override {
    offered.push_back(object);
    return takesBlocker;
  }
  void canPassObject(MapObjectCore* object) override { passing.push_back(object); }
  void chooseAction(EntityHandle other) override { noticed.push_back(other); }

  bool takesBlocker = false;
  std::vector<MapObjectCore*> offered;
  std::vector<MapObjectCore*> passing;
  std::vector<EntityHandle> noticed;
};

// What a player would be shown.
class WalkerListener : public WorldHandler {
 public:
  void onEntityText(EntityHandle entity, const String& text, std::uint32_t) override {
    texts.emplace_back(entity, text.text());
  }
  void onTakeStack(EntityHandle actor, EntityHandle item) override { stacks.emplace_back(actor, item); }
  std::vector<std::pair<EntityHandle, std::string>> texts;
  std::vector<std::pair<EntityHandle, EntityHandle>> stacks;
};

// An animation of the steps in eight directions, every frame 30 x 60.
inline SpriteAnimation* animation(std::size_t steps) {
  return sprite_parts::blankAnimation(steps, 8, 30, 60);
}

using sprite_parts::record;

// The walker sprite; a test may add sequences of its own (an attack, a
// death) after the standard ones, give "StandWalk" another stride, and
// leave standard ones out (a sprite set edited without them).
inline std::string walkerSpriteBytes(const std::vector<AnimationInfo>& extra = {},
                                     float standWalkStride = walkStride,
                                     const std::vector<std::string>& leftOut = {}) {
  Sprite walker("sprites/walker.spr");
  walker.sizeX = 2;
  walker.sizeY = 8;
  walker.sizeZ = 2;
  walker.originX = 15;
  walker.originY = 50;
  walker.animations = {animation(1), animation(4)};
  constexpr std::int16_t loop = -4;
  constexpr std::int16_t actionFrame = -45;
  walker.infos = {
      record("default", 0, {0}),
      record("Stand", 0, {0}),
      record("Crouch", 0, {0}),
      record("Prone", 0, {0}),
      record("StandBreathe", 0, {0, 0, 0, 0}),
      record("CrouchBreathe", 0, {0, 0, 0, 0}),
      record("ProneBreathe", 0, {0, 0, 0, 0}),
      record("StandWalk", 1, {0, 1, 2, 3, loop}, standWalkStride),
      record("StandRun", 1, {0, 1, 2, 3, loop}, runStride),
      record("CrouchWalk", 1, {0, 1, 2, 3, loop}, walkStride),
      record("ProneWalk", 1, {0, 1, 2, 3, loop}, walkStride),
      record("StandClimbup", 1, {0, 1, 2, 3, loop}, walkStride),
      record("StandClimbdown", 1, {0, 1, 2, 3, loop}, walkStride),
      record("StandClimb", 0, {0}),
      record("StandPickup", 1, {0, actionFrame, 1, 2}),
      record("StandMagichigh", 1, {0, 1}),
      record("StandMagiclow", 1, {0, 1}),
      record("StandCrouch", 0, {0}),
      record("CrouchProne", 0, {0}),
      record("ProneCrouch", 0, {0}),
      record("CrouchStand", 0, {0}),
      record("StandFallback", 0, {0}),
      record("StandFallforward", 0, {0}),
      record("StandFallenback", 0, {0}),
      record("StandFallenforward", 0, {0}),
  };
  std::erase_if(walker.infos, [&](const AnimationInfo& info) {
    return std::find(leftOut.begin(), leftOut.end(), info.name.text()) != leftOut.end();
  });
  walker.infos.insert(walker.infos.end(), extra.begin(), extra.end());
  return map_data::spriteFileBytes(walker);
}

// The walker with attacks (in every posture) whose release frame fires, a
// death and a recoil.
inline std::string fighterSpriteBytes() {
  return walkerSpriteBytes({record("StandAttack", 1, {0, -43, 4, 8, 0, 1}),
                            record("CrouchAttack", 1, {0, -43, 4, 8, 0, 1}),
                            record("ProneAttack", 1, {0, -43, 4, 8, 0, 1}), record("Death", 0, {0}),
                            record("StandRecoil", 0, {0})});
}

// The World with the grid map and the walker sprite; the human is player 1
// and a computer side player 2.
class WalkerWorld {
 public:
  WalkerWorld() {
    tree.write("sprites/walker.spr", walkerSpriteBytes());
    World& w = world();
    w.players.resize(3);
    w.players[2].type = Player::typeAI;
    w.mapManager().mapReady = 1;
    w.lastRealTime = 0;
    w.worldHandler = &listener;
  }
  ~WalkerWorld() { world().worldHandler = nullptr; }
  WalkerWorld(const WalkerWorld&) = delete;
  WalkerWorld& operator=(const WalkerWorld&) = delete;

  World& world() { return scope.world; }

  enum class Brain { none, base, recording };

  // An actor in the walker sprite standing at the point (world units), with
  // 30 hit points and 10 action points of 10.
  Actor& walker(const Vec3& at, std::int32_t player = 1, Brain brain = Brain::none) {
    auto* actor = static_cast<Actor*>(Actor::classType.create(true));
    actor->playerIndex = player;
    actor->status.hitPoints = 30;
    actor->attributes.modifiers.derived[Derived::maxActionPoints] = 5;
    actor->attributes.recompute();
    actor->status.actionPoints = 10.0f;
    actor->crouchSupport = 1;
    actor->climbSupport = 1;
    Entity* made = actor->attached.get();
    if (brain == Brain::none) {
      made->destroy();
      actor->attached.clear();
    } else if (brain == Brain::recording) {
      made->destroy();
      auto* recording = static_cast<RecordingBrain*>(placeEntity(new RecordingBrain));
      recording->attached = actor->handle;
      actor->attached = recording->handle;
    }
    actor->setSprite("sprites/walker.spr");
    actor->position = at;
    actor->updateMapPosition();
    world().players[static_cast<std::size_t>(player)].squad.push_back(actor->handle);
    return *actor;
  }

  // Player 2 becomes a computer side with a Controller of its own, on team 2
  // against player 1's team 1, the two hostile both ways.
  void hostileComputerSide() {
    World& w = world();
    w.players[1].team = 1;
    w.players[2].team = 2;
    w.players[2].type = Player::typeNone;
    w.players[2].setTypeAI();
    w.setPlayerAlignment(-10, 1, 2);
    w.setPlayerAlignment(-10, 2, 1);
  }

  Entity* placeEntity(Entity* entity) {
    world().allocateEntity(entity);
    entity->initDefaults();
    return entity;
  }

  // Ticks of the World, as the frame step runs them.
  void ticks(std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
      now += 70;
      world().frame(now, &frames, nullptr);
    }
  }

  // The session as far as the frame step asks: every tick may run.
  struct Frames : FrameClient {
    Frames() { acceptCommands = 1; }
    bool update() override { return true; }
    bool runFrames() override { return true; }
  };

  map_data::MountedTree tree;
  WorldScope scope;
  GridMap grid{scope.world.mapManager()};
  WalkerListener listener;
  Frames frames;
  std::int64_t now = 0;
};

// A point standing on the grid's floor: cell coordinates of the footprint's
// middle.
inline Vec3 onFloor(float x, float z) { return Vec3{x * 0.25f, GridMap::ground * 0.25f, z * 0.25f}; }

}  // namespace walker_test
