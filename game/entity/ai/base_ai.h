#pragma once
// The brain of one computer-controlled actor: an entity of its own beside
// the actor, the two naming each other through "Attached". It keeps the
// demeanours of its reaction table with their desires, what it has seen,
// its current target and its squad's Controller. Its think schedules
// itself, checks that the actor may act now (in turn-based play, that it is
// the actor's turn), lets the desires decay, runs the winning demeanour,
// ends the actor's turn and fires from overwatch while it is not the
// actor's turn. Game events reach it through notifyEvent and raise its
// desires.
//
// Every stream pass draws once from the World's generator (the perception
// time), so every peer must stream the same brains in the same order:
// brains are never described or cloned during a networked game.
//
// base_ai.cpp: the class, its defaults, fields and the "<baseAI>" block;
// base_ai_think.cpp: the thinks, the turn's end and overwatch fire;
// base_ai_reaction.cpp: the reaction tables and the event reaction;
// base_ai_perception.cpp: perception, target and body-part choice,
// posture and finders; base_ai_orders.cpp: waypoint actions, move orders,
// sneaking and the reactions of the actor's move step;
// base_ai_behaviours_attack.cpp, base_ai_behaviours_move.cpp and
// base_ai_behaviours_tasks.cpp: the demeanours' behaviours.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/map/map_box.h"
#include "engine/math/vec3.h"
#include "game/entity/ai/demeanour.h"
#include "game/entity/entity.h"

class BaseAI : public Entity {
 public:
  class ClassTypeBaseAI : public Entity::ClassType {
   public:
    // addToWorld: BaseAI::createInWorld, else BaseAI::create.
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "BaseAI"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeBaseAI classType;

  // A remembered move order: where the actor stood, where it was sent and
  // how near it had to get (compared bit for bit).
  struct MoveRecord {
    Vec3 start;
    Vec3 destination;
    float stopDistance = 0.0f;
  };

  // The tactic names, at their tacticIndex.
  static constexpr const char* tacticNames[4] = {"Hold", "Advance", "Retreat", "Flank"};
  // Game seconds of a full turn: the decay of a desire is measured in it.
  static constexpr float turnLength = 7.0f;

  // A new brain, not in the World.
  static BaseAI* create();
  // A new brain with an entry in the World's entity table, its defaults
  // set and told it was created.
  static BaseAI* createInWorld();

  BaseAI();
  ~BaseAI() override;

  ClassType& getClassType() override { return classType; }

  // ---- Entity operations (base_ai.cpp).
  // The Entity's defaults, then every field's; the first think 1.5
  // seconds on and "Last Think" now.
  void initDefaults() override;
  // Frees the move records and the demeanours, then the Entity's destroy.
  void destroy() override;
  bool isAI() override { return true; }
  // The Current Target is not alive, or it is and the actor is not.
  bool isInactive() override;
  void setController(EntityHandle handle) override { controller = handle; }
  EntityHandle getController() override { return controller; }
  String getNature() override { return nature; }
  void setNature(const String& name) override { nature = name; }
  EntityHandle getCurrentTarget() override { return currentTarget; }
  // Whether the brain wants turn-based combat: it has an actor on the map,
  // a Controller and a target, and is alerted or its squad moves with
  // priority 6 or more.
  bool wantsToAct() override;
  bool isSleeping() override { return sleeping; }
  void setSleeping(bool on) override { sleeping = on; }
  void setNextDecisionTime(float seconds) override { waitUntil = seconds; }
  // Waits until now, which ends the wait.
  void decideNow() override;
  // Stops the actor when the brain is alerted.
  void reactToSneak() override;
  String getTauntSet() override { return taunts; }
  // "Highest Desire" strictly above 0.5.
  bool hasStrongDesire() override { return highestDesire > 0.5f; }
  // The driven entity's answer. A brain linked to a brain (itself, or one
  // naming it back, from a damaged file) drives nothing that could answer,
  // and would pass the question round the ring without end.
  bool isOnOverwatch() override {
    Entity* driven = attached.get();
    return !driven->isAI() && driven->isOnOverwatch();
  }

  // The fields in their stored order (not the Entity's own stream), then
  // the perception time drawn anew.
  void stream(EntityStream& stream) override;
  // The "<baseAI>" block: the desires, in saved games only.
  bool writeExtra(BOStream& output) override;
  // A stored desire that is not a finite number is reported and keeps its
  // bound value.
  bool readExtra(BIStream& input) override;

  // ---- Thinks and turns (base_ai_think.cpp).
  void think() override;
  // The actor's idle speech, then again 4 to 9 seconds of game time on.
  void gameThink() override;
  // The home facing and the tactic's index from the loaded fields; the
  // first game think 4 to 9 seconds on.
  void postLoad() override;
  // In turn-based play, while it is the actor's turn: the actor's turn
  // ends (on overwatch when alerted with action points to spare); true
  // when it ended.
  bool endTurn();
  // Fires at the current target while the actor waits on overwatch.
  void overwatchFire();

  // ---- Reaction tables (base_ai_reaction.cpp).
  // Builds the ten demeanours for the nature from the AI table; false with
  // an error report when the table or the nature does not fit.
  bool bindReactionTable();
  // Relaxes every demeanour by the game seconds gone; a time that is no
  // number or below 0 counts as none.
  void decayDemeanours(float elapsedSeconds);
  // Ranks the demeanours and runs the winner's start (when it is new) and
  // act functions.
  void selectDemeanour();
  // Raises the first demeanour of that exact name by 1.
  void raiseDemeanour(const String& name);
  // Raises the desires the AI table gives for the event and pulls the next
  // think nearer.
  void notifyEvent(const GameEvent& event) override;
  void getDesireList(DesireList& out) override;
  // The start and act functions bound to a demeanour name; false when the
  // name has none.
  static bool findDemeanourFunctions(const String& name, DemeanourFunction& start, DemeanourFunction& act);

  // ---- Perception and choices (base_ai_perception.cpp).
  // True while the actor lives; otherwise the brain destroys itself.
  bool checkActorAlive();
  // Looks for targets and corpses and reports them to the Controller.
  void scanTargets();
  // Picks the Current Target; false when there is none.
  bool chooseTarget();
  // The candidate replaces the Current Target when it rates higher (30 %
  // of its rating when the actor cannot see it); ties keep the earlier.
  void considerTarget(EntityHandle candidate);
  // How much the candidate is worth attacking; 0 for none.
  float rateTarget(EntityHandle candidate);
  // 1 touching, 0 at 30 world units, negative beyond.
  float proximityTo(EntityHandle other);
  // A hit-location name for a called shot at that chance, or "".
  String aimedBodyPart(std::int32_t chance);
  // Settles the hand, the weapon and its firing mode, at most once every
  // 2 game seconds; the item in the active hand. (Not chooseWeapon: that
  // name is the Entity operation answering an ActionResult.)
  EntityHandle chooseAttackWeapon();
  // The weapon's chance at the target; fail bit 0x0008 when the actor
  // cannot use it (not a weapon, may not equip it, no rounds for it).
  LineOfFireResult evaluateWeapon(EntityHandle target, const Vec3& targetPosition, EntityHandle weapon,
                                  const EntityHandleList& items);
  // A usable weapon lying within reach (picked up at once), else the
  // surest usable one among the items (a later one wins a tie); null.
  EntityHandle chooseBestWeapon(const EntityHandleList& items);
  // True when it ordered the actor to stand up.
  bool maybeStandUp(float distance);
  // True when it ordered the actor to lie down.
  bool maybeGoProne();
  // The nearest alarm within 50 when it answers canHear for the actor.
  EntityHandle findNearestAlarm();
  // The nearest living member of the actor's player within 5 of the
  // centre; null when that is the actor itself.
  EntityHandle findNearestFriend(const Vec3& centre);

  // ---- Actions and move orders (base_ai_orders.cpp).
  // The actor's waypoint action from its Controller; first when the wait
  // begins (the actor then turns to its route facing).
  void performWaypointAction(bool first);
  // The first door within 3 in the search's order; null when none.
  EntityHandle findNearbyDoor();
  // Orders the move unless the same order was given from the same spot
  // among the remembered ones (2, or 5 while alerted); false then.
  bool orderMove(const Vec3& destination, bool run, float stopDistance, float tolerance);
  // True when the actor sneaks or is burrowed afterwards.
  bool trySneak();
  // Digs in an actor of the burrowing type standing on diggable ground;
  // true when it did.
  bool tryBurrow();
  // A door met on the move: used when closed, unlocked, in reach and the
  // sprite set has a "Magic" posture.
  bool blocksMove(MapObjectCore* object) override;
  // An entity behind the moving actor: it may turn out of the way.
  void chooseAction(EntityHandle other) override;

  // ---- Tactical moves and cover (base_ai_tactics.cpp, base_ai_cover.cpp).
  // The approach kinds: 0 the opening move, 1 and 5 straight in, 2 and 4
  // away (2 only into cover), 3 and 6 round a flank; 7 asks the cover
  // search for tall cover.
  // Moves the actor into range of its Current Target, round it or away
  // from it by the kind; "Target Rating", or 0 with MoveFlee raised when
  // the target is dead.
  float tacticalMove(std::int32_t kind);
  // Rewrites the direction from the actor toward its target for the kind,
  // as a unit vector.
  void steerDirection(std::int32_t kind, Vec3& direction);
  // Whether the entity is covered: the actor (its own handle) from its
  // Current Target, any other entity from the actor.
  bool hasCover(EntityHandle entity);
  // The best spot just behind a static map placement in the box between
  // the two corners (world units), as seen from the target; (0, 0, 0) when
  // none fits.
  Vec3 findCoverPosition(const Vec3& low, const Vec3& high, std::int32_t kind);
  // A run sideways or backwards (20 units, else 10); attackSettled tells
  // whether the actor walks.
  void takeCover();
  // A "Coward" with a target, hurt enough or under the move type "Flee".
  bool shouldFlee();
  // The reaction to a blocked shot: 1.0 to go on attacking, 0 when the AI
  // is to flee (MoveFlee raised).
  float suppressTarget(const LineOfFireResult& hit);

  // ---- Demeanour behaviours: the start function runs once when its
  // demeanour wins, the act function on every deciding think while it stays
  // on top (the amount is always 1). A start above 0 means the behaviour
  // started; an act of exactly 0 means it cannot go on.
  // Attack (base_ai_behaviours_attack.cpp); MoveFlee, MoveCover and
  // MoveWander (base_ai_behaviours_move.cpp); the Misc ones
  // (base_ai_behaviours_tasks.cpp).
  float startAttack(float amount);
  float actAttack(float amount);
  float startMoveFlee(float amount);
  float actMoveFlee(float amount);
  float startMoveCover(float amount);
  float actMoveCover(float amount);
  float startMoveWander(float amount);
  float actMoveWander(float amount);
  float startAssistHeal(float amount);
  float actAssistHeal(float amount);
  float startEatCorpse(float amount);
  float actEatCorpse(float amount);
  float startLayTrap(float amount);
  float actLayTrap(float amount);
  float startDisarmTrap(float amount);
  float actDisarmTrap(float amount);
  float startTriggerAlarm(float amount);
  float actTriggerAlarm(float amount);
  float startInvestigate(float amount);
  float actInvestigate(float amount);
  // Gives the actor a skill-use command on the target, carried out at once.
  void useSkillOn(EntityHandle target, const char* skill);
  // Orders the actor (running unless it hides) to within reach of the
  // corpse in taskTarget and stands it up; false when the Controller does
  // not allow the corpse's spot.
  bool walkToCorpse();

  // ---- Fields, in the design's order.
  // Owned; rankedDemeanours holds the same records in the last ranking's
  // order.
  std::vector<std::unique_ptr<Demeanour>> demeanours;
  std::vector<Demeanour*> rankedDemeanours;
  String currentDemeanour;
  String nature = "Default";
  std::int32_t tacticIndex = 0;
  String tactic = "Hold";
  std::int32_t natureIndex = -1;
  bool useCover = true;
  bool useSneak = false;
  bool sleeping = false;
  String itemTag;
  String taunts = "Racial";
  EntityHandle currentTarget;
  EntityHandle taskTarget;
  EntityHandle controller;
  float nextPerceptionTime = 2.0f;
  float thinkRate = 1.5f;
  float waitUntil = -1.0f;
  std::int32_t pathAttempts = 0;
  float highestDesire = 0.5f;
  float targetRating = 0.0f;
  float lastActionPoints = 0.0f;
  bool readyForTurn = true;
  Vec3 moveGoal;
  bool holdPosition = true;
  bool attackSettled = true;
  Vec3 homeFacing;
  bool examined = false;
  std::int32_t idleThinks = 0;
  std::int32_t repeatedMoves = 0;
  float lastWeaponCheck = 0.0f;
  bool supressed = false;
  bool attemptSupressed = false;
  std::vector<MoveRecord> historyRecords;
  EntityHandleList visibleList;
  float lastThink = 0.0f;

 private:
  // The waypoint action names found to be no action, each reported once: a
  // repeated action is done again at every think of the wait.
  OncePerName unknownActionsReported_;

  // The map box a sphere search of that centre and radius walks.
  static MapBox searchBox(const Vec3& centre, float radius);
  // Schedules the next game think 4000 + (one draw mod 5000) ms on.
  void scheduleGameThink();
  // One more "Path Attempts": a count read from a file may stand at the
  // top of its range, where it stays.
  void countPathAttempt();
};
