#pragma once
// The entity that runs a computer side's squad: the Player of a computer
// side holds it, and the squad operations tell it of members that join or
// leave. It is the squad's shared policy and memory: how the squad moves
// (the move type, a route of waypoints, a working zone and a retreat zone),
// how bold and mobile it is, the game events it remembers, the threats it
// has found and the last taunt. It does not think: the members' brains ask
// it where to go, how long to wait and whom to attack.
//
// controller.cpp: the class, its fields, stream and "<controller>" block,
// the setters and the squad operations;
// controller_routes.cpp: the move types, the routes and the route
// questions;
// controller_events.cpp: the event memory, the threats, the taunts and the
// alarm;
// controller_moves.cpp: the movement decisions.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vec3.h"
#include "game/entity/ai/game_event.h"
#include "game/entity/entity.h"
#include "game/world/mission_tables.h"

// An entity the squad found hostile, with how much it matters (0..10) and
// where it was last seen.
struct ThreatRecord {
  // The weight as given; the last position is the entity's own.
  ThreatRecord(EntityHandle entity, std::int32_t weight);
  // Raises (or, with lower, lowers) the weight toward v and takes the
  // entity's position anew: a repeated equal or smaller report creeps the
  // weight up by 0.1 while it stays below 9 and within half again of v.
  void update(std::int32_t v, bool lower);

  EntityHandle entity;
  float weight = 0.0f;
  Vec3 lastPosition;
};

// One point of the squad's route.
struct WaypointRecord {
  // A point made from a placed WayPoint: its position, its handle and its
  // "Next Waypoint List" read as integers. The entries that are not wholly
  // a number (read as far as they are one) go to `unread` when given.
  static WaypointRecord fromWayPoint(EntityHandle waypoint, std::vector<String>* unread = nullptr);

  Vec3 facing;
  Vec3 position;
  // Indices into the route of the points that may follow; -1: none.
  std::vector<std::int32_t> next;
  EntityHandle waypoint;
};

class Controller : public Entity {
 public:
  class ClassTypeController : public Entity::ClassType {
   public:
    // addToWorld: Controller::createInWorld, else Controller::create.
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Controller"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeController classType;

  // The move types, in the order the editor lists them.
  static constexpr const char* moveTypes[7] = {
      "Deactivate", "Waypoints", "RandomWaypoints", "Stationary", "PerimeterZone", "Follow", "Flee"};
  // The design's limits of the memory: newest threats kept, events kept
  // and their age in game milliseconds.
  static constexpr std::size_t maxThreats = 10;
  static constexpr std::size_t maxEvents = 30;
  static constexpr std::int64_t eventLifetime = 120000;

  // A new Controller, not in the World.
  static Controller* create();
  // A new Controller in the World's entity table with its defaults, told it
  // was created; null without a World.
  static Controller* createInWorld();

  Controller();
  ~Controller() override;

  ClassType& getClassType() override { return classType; }

  // ---- Entity operations (controller.cpp).
  // The Entity's defaults, then the Controller's: "Stationary", priority 0,
  // the three settings 10, both zone boxes empty; it serves no player (-1)
  // until one takes it.
  void initDefaults() override;
  // Frees the threats, then the Entity's destroy.
  void destroy() override;
  bool isController() override { return true; }
  // True when it serves a computer side of the World.
  bool isOnMap() override;

  // The squad was placed: every member updated, the Controller put where
  // the first member stands, the zones looked up by name, the move type
  // applied.
  void setupGroup() override;
  // A member joined: reset, bound to this Controller and started on the
  // move type. Always true.
  bool updateMember(EntityHandle member) override;
  // A member left: reset and unbound. Always true.
  bool removeMember(EntityHandle member) override;
  // Puts one member back to its neutral state: home where it stands, no
  // waypoint, its brain thinking within half a second and not waiting,
  // active again unless the squad is deactivated. Always true.
  bool resetMember(EntityHandle member);

  // ---- Settings.
  void setMoveTypePriority(std::int32_t priority) override { moveTypePriority = priority; }
  // Copies the zone and applies the move type again.
  void setWorkingZone(const Zone& zone) override;
  // Copies the zone only.
  void setRetreatZone(const Zone& zone) override { retreatZone = zone; }
  // Stores the tag and applies the move type again.
  void setMoveTargetTag(const String& tag) override;
  void setAggression(std::int32_t value) override { aggression = value; }
  // Held to 0..10.
  void setCommunication(std::int32_t value) override;
  void setMobility(std::int32_t value) override { mobility = value; }
  std::int32_t getMoveTypePriority() override { return moveTypePriority; }
  void getWorkingZone(Zone& out) override { out = workingZone; }
  void getRetreatZone(Zone& out) override { out = retreatZone; }
  String getMoveTargetTag() override { return moveTargetTag; }
  std::int32_t getAggression() override { return aggression; }
  std::int32_t getCommunication() override { return communication; }
  std::int32_t getMobility() override { return mobility; }
  String getControllerType() override { return controllerType; }
  // Stores the type and applies it.
  void setControllerType(const String& type) override;
  void setMoveTypeDeactivate() override { setControllerType("Deactivate"); }
  void setMoveTypeWaypoints(const String& tag) override;
  void setMoveTypeStationary() override { setControllerType("Stationary"); }
  void setMoveTypePerimeterZone() override { setControllerType("PerimeterZone"); }
  // The target comes from "Move Target Tag"; the argument is not used.
  void setMoveTypeFollow(EntityHandle) override { setControllerType("Follow"); }
  void setMoveTypeFlee() override { setControllerType("Flee"); }
  void setKillTargetTag(const String& tag, std::int32_t) override { killTargetTag = tag; }
  String getKillTargetTag() override { return killTargetTag; }
  // Its own: the tag, then "RandomWaypoints".
  void setMoveTypeRandomWaypoints(const String& tag);

  // ---- Stream and block (controller.cpp).
  // Only the frame, "Item Type", "Player Index", "nextEngineThink" and
  // "Attached" of the Entity's fields, then the Controller's.
  void stream(EntityStream& stream) override;
  // "<controller>": the threats; "<gameEvent>": the event memory.
  bool writeExtra(BOStream& output) override;
  // A block of another tag is left where it is. A count above the limits
  // or beyond the bytes left, or a name longer than what is left, refuses
  // the block with a warning and the stream's fail bit; what was read so
  // far is dropped, and the memory stays as it was.
  bool readExtra(BIStream& input) override;

  // ---- Move types and routes (controller_routes.cpp).
  // Applies "Controller Type" to the whole squad: a new route, every member
  // reset, then the type's set-up.
  void setMoveType();
  bool stationaryMember(EntityHandle member);
  // A new waypoint index for the member; true when it changed.
  bool nextWaypoint(EntityHandle member);
  // The member's home at its waypoint; false (and the member reset) when
  // it has none.
  bool findWaypoint(EntityHandle member);
  bool followMember(EntityHandle member);
  bool deactivateMember(EntityHandle member);
  // The index of the route point nearest the member; 0 for an empty route.
  std::int32_t nearestWaypoint(EntityHandle member);
  // The member's slot behind the leader.
  Vec3 formationPosition(EntityHandle member, EntityHandle leader);
  // How near home the member counts as arrived: 2 to 6 units.
  float arrivalRadius(EntityHandle member);
  // The distance from the route point before index to it; 5 without one.
  float previousLegLength(std::int32_t index);
  float getMemberWaitTime(EntityHandle member) override;
  String getMemberWaypointAction(EntityHandle member) override;
  bool isMemberWaypointRepeat(EntityHandle member) override;
  Vec3 getFacingOf(EntityHandle member) override;

  // ---- Events, threats and taunts (controller_events.cpp).
  void notifyEvent(const GameEvent& event) override;
  void rememberEvent(const GameEvent& event, EntityHandle source, EntityHandle subject);
  // Hands the newest event to the member's brain, unless the member sleeps
  // and did not report it. Always true.
  bool passEvent(EntityHandle member);
  bool remembersSubject(EntityHandle subject);
  // Copies of the remembered events of that name's kind, oldest first.
  void requestGameEvent(const String& name, std::vector<GameEvent>& out);
  void addThreat(EntityHandle entity, std::int32_t weight, bool lower);
  EntityHandle pickTarget(EntityHandle member, bool wantAlive) override;
  EntityHandle pickCorpse(EntityHandle member, const String& itemName) override;
  float getMemberPriority(EntityHandle entity) override;
  bool hasAlertedMember() override;
  // Game milliseconds since the member was last hurt, held to the 64-bit
  // range; -1 when never.
  std::int64_t getThreatMask(EntityHandle member) override;
  // Wakes every member's brain.
  void onAlarm(EntityHandle) override;
  bool wakeMember(EntityHandle member);
  void sayTaunt(EntityHandle speaker, std::int32_t kind) override;

  // ---- Movement decisions (controller_moves.cpp).
  float getMoveScore(EntityHandle member, Vec3& destination) override;
  float getFleeDirection(EntityHandle member, Vec3& destination) override;
  bool isPointAllowed(EntityHandle member, const Vec3& point, bool ignoreZone) override;
  void planMemberMove(EntityHandle member, Vec3& destination) override;
  float reservedRatingA(EntityHandle, EntityHandle) override { return 0.0f; }
  float reservedRatingB(EntityHandle, EntityHandle) override { return 0.0f; }

  // ---- Fields, in the design's order.
  // Newest first, at most maxThreats after an insertion.
  std::vector<std::unique_ptr<ThreatRecord>> threats;
  String controllerType;
  String moveTargetTag;
  // Set by scripts; neither streamed nor saved.
  String killTargetTag;
  std::int32_t moveTypePriority = 0;
  bool groupMove = false;
  Zone workingZone;
  Zone retreatZone;
  std::int32_t aggression = 0;
  std::int32_t communication = 0;
  std::int32_t mobility = 0;
  EntityHandle startWaypoint;
  EntityHandle followTarget;
  std::vector<WaypointRecord> waypoints;
  // Oldest first.
  std::vector<GameEvent> events;
  bool neverLeaveZone = false;
  float lastTauntTime = 0.0f;
  EntityHandle lastTaunter;

 private:
  // The taunt keys the taunt table had no line under, each reported once:
  // the squad taunts at every hit on a body part, and the table is read
  // once at start-up.
  OncePerName missingTaunts_;

  // The squad of the player the Controller serves; empty when unbound.
  std::vector<EntityHandle> squad() const;
  bool validIndex(std::int32_t index) const {
    return index >= 0 && index < static_cast<std::int32_t>(waypoints.size());
  }
  void bindOrderedRoute();
  void bindUnorderedRoute();
  void buildPerimeterRoute();
  void findFollowTarget();
  void applyFlee();
  void appendThreats(std::vector<std::unique_ptr<ThreatRecord>>& read);
};

// Whether the zone's six box floats are all 0.0.
bool isEmptyZone(const Zone& zone);
// A weight truncated toward zero to a whole number and held to 0..10.
std::int32_t wholeWeight(float weight);
// An entity's footprint radius in world units: its box's width and depth
// in cells, a quarter of a unit each, quartered.
float footprintRadius(Entity& entity);
// The distance between two entities less both footprint radii, at least
// 0.001.
float entityGap(EntityHandle a, EntityHandle b);
