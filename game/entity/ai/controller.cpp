/*
 * Gives one player's squad shared orders: how it moves, which zones it keeps to, how aggressive it
 * is, and the threats and events it remembers. The squad is not held here; playerIndex picks an
 * entry in the World's player list, so without a World or a valid index there are no members.
 * Setters that affect movement store their value and then run setMoveType, while setupGroup resets
 * each member, ties its brain to this controller and resolves the zones. Saved state takes two
 * routes: named fields through stream, and the threat and event lists as tagged binary blocks
 * through writeExtra and readExtra.
 */
#include "game/entity/ai/controller.h"

#include <cstdint>

#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

Controller::ClassTypeController Controller::classType;

namespace {

// Controllers are stored in missions with the rest of the entity table.
const ClassRegistration controllerRegistration(Controller::classType);

const char* const threatTag = "<controller>";
const char* const eventTag = "<gameEvent>";
constexpr std::int32_t blockVersion = 0;

// Bytes of one stored threat: index, serial, weight, three floats.
constexpr std::int64_t threatBytes = 20;
// The least bytes of one stored event: index, the name's length word, two
// handles, four floats and the time.
constexpr std::int64_t eventBytes = 4 + 4 + 8 + 16 + 8;

// Placed and class-file editor fields, as the editors list them.
constexpr std::int32_t editorField = FieldFlags::instance;

// Reports the count and also puts the stream into its fail state, so whoever holds the stream sees
// the refusal as well as the caller that returns false.
void refuseBlock(BIStream& input, const char* what, std::uint32_t count) {
  reportWarning("game/entity/ai/controller", __LINE__, "Controller block refused: %s %u", what,
                static_cast<unsigned>(count));
  input.setState(Stream::fail);
}

// Whether count records of at least size bytes each fit into what is left.
bool fits(BIStream& input, std::uint32_t count, std::int64_t size) {
  // A negative bytesLeft means the length is not known, so the count passes here and the failed()
  // checks after each read must catch a short stream. The product is taken in 64 bits, as a
  // damaged 32-bit count times the record size could overflow 32. Ten threats of 20 bytes pass
  // with 200 bytes left and are refused with 199.
  const std::int64_t left = input.bytesLeft();
  return left < 0 || static_cast<std::int64_t>(count) * size <= left;
}

}  // namespace

// Cuts the fraction off and holds the result to 0..10: 7.9 gives 7, 0.5 gives 0, 12 gives 10. Both
// limits are tested before the cast, because converting a float outside the integer's range is
// undefined.
std::int32_t wholeWeight(float weight) {
  if (!(weight > 0.0f)) return 0;  // NaN too
  return weight >= 10.0f ? 10 : static_cast<std::int32_t>(weight);
}

namespace {

void writeHandle(BOStream& output, const EntityHandle& handle) {
  output << handle.index << static_cast<std::uint16_t>(handle.serial);
}

// Mirrors writeHandle: index first, then serial, 16 bits each. The serial goes back through a
// signed type so that a negative one survives: -1 is stored as 65535 and returns as -1.
EntityHandle readHandle(BIStream& input) {
  std::uint16_t index = 0;
  std::uint16_t serial = 0;
  input >> index >> serial;
  return EntityHandle(static_cast<std::int16_t>(serial), index);
}

}  // namespace

extern "C" const int kezControllerClassLinked = 1;

// Takes ownership of the records, leaving null pointers behind in the caller's vector. Trimming
// from the back favours threats already held: with eight held and five read, the last three read
// are dropped.
void Controller::appendThreats(std::vector<std::unique_ptr<ThreatRecord>>& read) {
  // Appended at the back: the stored order comes back.
  for (std::unique_ptr<ThreatRecord>& record : read) threats.push_back(std::move(record));
  // Read over threats already held, the list keeps its first ten: a longer
  // one would be written whole and refused for its count when read again.
  while (threats.size() > maxThreats) threats.pop_back();
}

// Only the bounds count, not the name, and they must all be exactly zero, as initDefaults leaves
// them. A zone shrunk to a single point elsewhere is not empty.
bool isEmptyZone(const Zone& zone) {
  return zone.minimum.x == 0.0f && zone.minimum.y == 0.0f && zone.minimum.z == 0.0f &&
         zone.maximum.x == 0.0f && zone.maximum.y == 0.0f && zone.maximum.z == 0.0f;
}

Entity* Controller::ClassTypeController::create(bool addToWorld) const {
  return finishCreate(new Controller, addToWorld);
}

std::uint32_t Controller::ClassTypeController::getFlags() const { return entityClassFlags("Controller"); }

Controller* Controller::create() { return static_cast<Controller*>(classType.create(false)); }

Controller* Controller::createInWorld() {
  if (theWorld == nullptr) return nullptr;
  return static_cast<Controller*>(classType.create(true));
}

Controller::Controller() { className = "Controller"; }

Controller::~Controller() = default;

void Controller::initDefaults() {
  Entity::initDefaults();
  controllerType = "Stationary";
  moveTypePriority = 0;
  groupMove = false;
  workingZone.minimum = Vec3{};
  workingZone.maximum = Vec3{};
  retreatZone.minimum = Vec3{};
  retreatZone.maximum = Vec3{};
  aggression = 10;
  communication = 10;
  mobility = 10;
  neverLeaveZone = false;
  playerIndex = -1;
  lastTauntTime = 0.0f;
  lastTaunter = EntityHandle();
}

void Controller::destroy() {
  // A repeated call, or one made while destruction is under way, does nothing.
  if (offMap != 0 || destroying != 0) return;
  threats.clear();
  Entity::destroy();
}

// Answers by who plays the squad, not by position: true only while playerIndex names an AI player.
// The default index of -1 therefore gives false.
bool Controller::isOnMap() {
  World* world = theWorld;
  if (world == nullptr || playerIndex < 0 || playerIndex >= static_cast<std::int32_t>(world->players.size()))
    return false;
  return world->players[static_cast<std::size_t>(playerIndex)].isAI();
}

// Returns a copy, so a caller can walk the members even if the player's own list changes
// meanwhile.
std::vector<EntityHandle> Controller::squad() const {
  World* world = theWorld;
  if (world == nullptr || playerIndex < 0 || playerIndex >= static_cast<std::int32_t>(world->players.size()))
    return {};
  const EntityHandleList& list = world->players[static_cast<std::size_t>(playerIndex)].squad;
  return std::vector<EntityHandle>(list.begin(), list.end());
}

// ---- Settings ----

void Controller::setWorkingZone(const Zone& zone) {
  workingZone = zone;
  setMoveType();
}

void Controller::setMoveTargetTag(const String& tag) {
  moveTargetTag = tag;
  setMoveType();
}

void Controller::setCommunication(std::int32_t value) {
  communication = value > 10 ? 10 : (value <= 0 ? 0 : value);
}

void Controller::setControllerType(const String& type) {
  controllerType = type;
  setMoveType();
}

void Controller::setMoveTypeWaypoints(const String& tag) {
  // The tag is stored directly, before the type, so that setMoveType runs once, from
  // setControllerType, with both values in place.
  moveTargetTag = tag;
  setControllerType("Waypoints");
}

void Controller::setMoveTypeRandomWaypoints(const String& tag) {
  moveTargetTag = tag;
  setControllerType("RandomWaypoints");
}

// ---- The squad ----

void Controller::setupGroup() {
  for (const EntityHandle& member : squad()) updateMember(member);
  World* world = theWorld;
  if (world != nullptr && playerIndex >= 0 &&
      playerIndex < static_cast<std::int32_t>(world->players.size())) {
    // The controller has no place of its own in the squad; it takes over the position and facing
    // of the first member.
    Entity* first = world->players[static_cast<std::size_t>(playerIndex)].getMember(0).get();
    orientation = first->orientation;
    position = first->position;
  }
  if (world != nullptr) {
    // Fields store a zone by name only, so its bounds have to be fetched from the World here,
    // before setMoveType runs.
    workingZone = world->findZone(workingZone.name);
    retreatZone = world->findZone(retreatZone.name);
  }
  setMoveType();
}

bool Controller::updateMember(EntityHandle member) {
  // Must come first: it sets the waypoint index to -1, which would wipe out whatever the waypoint
  // calls below had stored there.
  resetMember(member);
  member.get()->attached.get()->setController(handle);
  if (controllerType == "Deactivate") {
    deactivateMember(member);
  } else if (controllerType == "Stationary") {
    stationaryMember(member);
  } else if (controllerType == "Waypoints" || controllerType == "RandomWaypoints" ||
             controllerType == "PerimeterZone") {
    nextWaypoint(member);
    findWaypoint(member);
  }
  return true;
}

bool Controller::removeMember(EntityHandle member) {
  // Only the brain's tie to this controller is cut; the player's squad list is not touched here.
  // The reset also wakes an inactive member unless the type is "Deactivate".
  resetMember(member);
  member.get()->attached.get()->setController(EntityHandle());
  return true;
}

bool Controller::resetMember(EntityHandle member) {
  Entity* entity = member.get();
  entity->setGuardPoint(entity->position);
  entity->setWaypointIndex(-1);
  Entity* brain = entity->attached.get();
  // Spreads the brains' next thinks over half a second, so a squad reset together does not think
  // in one tick: at tick time 12.0 they fall between 12.0 and 12.5. Each reset costs a draw from
  // the World's generator, so the order of members matters to lockstep peers.
  if (World* world = theWorld) brain->setNextEngineThink(world->tickTime + world->random.range(0.0f, 0.5f));
  brain->setNextDecisionTime(1.0f);
  if (!entity->isActive() && controllerType != "Deactivate") entity->reactivate();
  return true;
}

// ---- Fields ----

void Controller::stream(EntityStream& s) {
  s.group("Controller");
  Matrix34 frame;
  frame.r = orientation;
  frame.t = position;
  s.frameField("frame", frame, Matrix34(), 0);
  // The frame is a temporary copy, so a read has to carry it back; when instance fields are
  // skipped the controller stays where it is.
  if (s.mode == StreamMode::read && !s.skipInstanceFields) {
    orientation = frame.r;
    position = frame.t;
  }
  s.textField("Item Type", itemType, "None", 0);
  s.intField("Player Index", playerIndex, 0, 0);
  streamNextEngineThink(s, "nextEngineThink", 0.0f, 0);
  s.entityField("Attached", attached, false);

  s.group("Movement");
  static const std::vector<String> typeChoices(std::begin(moveTypes), std::end(moveTypes));
  s.choiceField("Controller Type", controllerType, "Stationary", typeChoices,
                18 * static_cast<std::int32_t>(typeChoices.size()) + 5, editorField);
  s.textField("Move Target Tag", moveTargetTag, "", editorField);
  s.intField("Move Type Priority", moveTypePriority, 0, editorField);
  s.boolField("Group Move", groupMove, false, editorField);
  s.stringField("Working Zone", workingZone.name, "Anywhere", StreamType::zone, editorField);
  s.stringField("Retreat Zone", retreatZone.name, "Nowhere", StreamType::zone, editorField);
  s.boolField("Never Leave Zone", neverLeaveZone, false, editorField);

  s.group("Behavior");
  s.intField("Aggression", aggression, 10, editorField);
  s.intField("Communicate", communication, 10, editorField);
  s.intField("Mobility", mobility, 10, editorField);
  s.entityField("Start Waypoint", startWaypoint, false);
  s.entityField("Follow Target", followTarget, false);
}

// ---- The "<controller>" and "<gameEvent>" blocks ----

bool Controller::writeExtra(BOStream& output) {
  // Order and widths here must match readExtra and the record sizes it checks counts against:
  // threats first, then events, each block with its header and count.
  BinaryHeader(threatTag, blockVersion).write(output);
  output << static_cast<std::uint32_t>(threats.size());
  for (const std::unique_ptr<ThreatRecord>& threat : threats) {
    writeHandle(output, threat->entity);
    output << threat->weight << threat->lastPosition.x << threat->lastPosition.y << threat->lastPosition.z;
  }
  BinaryHeader(eventTag, blockVersion).write(output);
  output << static_cast<std::uint32_t>(events.size());
  for (const GameEvent& event : events) {
    output << event.index << event.name;
    writeHandle(output, event.source);
    writeHandle(output, event.subject);
    output << event.position.x << event.position.y << event.position.z << event.value << event.time;
  }
  return !output.failed();
}

// Both lists are read into locals and handed over only once the reading has succeeded, so a
// failure part way leaves the held threats and events as they were.
bool Controller::readExtra(BIStream& input) {
  BinaryHeader header;
  if (!header.readExpected(input, threatTag)) return false;
  std::uint32_t count = 0;
  input >> count;
  if (input.failed()) return false;
  if (count > maxThreats || !fits(input, count, threatBytes)) {
    refuseBlock(input, "threat count", count);
    return false;
  }
  std::vector<std::unique_ptr<ThreatRecord>> readThreats;
  for (std::uint32_t i = 0; i < count; ++i) {
    const EntityHandle entity = readHandle(input);
    float weight = 0.0f;
    Vec3 at;
    input >> weight >> at.x >> at.y >> at.z;
    if (input.failed()) return false;
    // Stored weights come back as whole numbers, held to the 0..10 a
    // weight can have (a damaged file may hold any bits).
    auto record = std::make_unique<ThreatRecord>(entity, wholeWeight(weight));
    record->lastPosition = at;
    readThreats.push_back(std::move(record));
  }

  // Without an event block the threats alone are accepted and the events already held stay.
  if (!header.readExpected(input, eventTag)) {
    appendThreats(readThreats);
    return true;
  }
  input >> count;
  if (input.failed()) return false;
  if (count > maxEvents || !fits(input, count, eventBytes)) {
    refuseBlock(input, "event count", count);
    return false;
  }
  // Allocated only after the count has passed its limit and the size check, so a damaged count
  // cannot ask for a huge list.
  std::vector<GameEvent> readEvents(count);
  for (GameEvent& event : readEvents) {
    input >> event.index;
    std::int32_t length = 0;
    input >> length;
    const std::int64_t left = input.bytesLeft();
    if (input.failed() || length < 0 || (left >= 0 && length > left)) {
      refuseBlock(input, "name length", static_cast<std::uint32_t>(length));
      return false;
    }
    // The length word was read ahead only to check it against the bytes left; the string reads its
    // own length, so the stream steps back over those 4 bytes.
    input.seekRelative(-4);
    input >> event.name;
    event.source = readHandle(input);
    event.subject = readHandle(input);
    input >> event.position.x >> event.position.y >> event.position.z >> event.value >> event.time;
    if (input.failed()) return false;
  }
  appendThreats(readThreats);
  // Events replace those held, whereas threats are added to theirs.
  events = std::move(readEvents);
  return true;
}
