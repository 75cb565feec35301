#include "game/entity/unusable/capture_item.h"

#include "engine/map/map_entity.h"
#include "engine/math/saturating.h"
#include "engine/report/error_record.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

CaptureItem::ClassTypeCaptureItem CaptureItem::classType;
CaptureInvItem::ClassTypeCaptureInvItem CaptureInvItem::classType;
FlagPoint::ClassTypeFlagPoint FlagPoint::classType;

namespace {

const ClassRegistration captureItemRegistration(CaptureItem::classType);
const ClassRegistration captureInvItemRegistration(CaptureInvItem::classType);
const ClassRegistration flagPointRegistration(FlagPoint::classType);

// Map searches skip the capture pieces: a flag never blocks a shot or a
// step, and a marker is not there at all.
constexpr std::uint16_t captureTransientFlag = MapObjectCore::flag0001;

// The World's player record of the user, or null when its player index
// lies outside the player list.
Player* capturePlayerOf(Entity& user) {
  if (theWorld == nullptr) return nullptr;
  const std::int32_t index = user.playerIndex;
  if (index < 0 || static_cast<std::size_t>(index) >= theWorld->players.size()) return nullptr;
  return &theWorld->players[static_cast<std::size_t>(index)];
}

}  // namespace

extern "C" const int kezCaptureClassesLinked = 1;

// ---- CaptureItem ----

Entity* CaptureItem::ClassTypeCaptureItem::create(bool addToWorld) const {
  return finishCreate(new CaptureItem, addToWorld);
}

std::uint32_t CaptureItem::ClassTypeCaptureItem::getFlags() const { return entityClassFlags("CaptureItem"); }

CaptureItem::CaptureItem() { className = "CaptureItem"; }

void CaptureItem::initDefaults() {
  Entity::initDefaults();
  invObject = EntityHandle();
  team = 0;
  homePosition = Vec3{};
  markCaptureFlags();
}

void CaptureItem::markCaptureFlags() {
  flags |= captureTransientFlag;
  entityFlags |= MapEntity::revealedBit;
}

// A home of (0, 0, 0) is the mark of a flag that was placed before homes
// were stored, or placed by the editor: its placed position is its home.
// Without this a displaced flag would go to the map's origin and no flag
// would ever count as home.
void CaptureItem::postLoad() {
  Entity::postLoad();
  if (homePosition == Vec3{} && !attached.isValid()) homePosition = position;
}

void CaptureItem::onCaptureDropped() {
  position = homePosition;
  if (isOnMap()) updateMapPosition();
  setAttached(EntityHandle());
}

void CaptureItem::think() {
  stepSequence();
  followCarrier();
}

EntityHandle CaptureItem::livingCarrier() {
  if (!attached.isValid() || attached.isNull()) return EntityHandle();
  Entity& carrier = *attached.get();
  if (!carrier.isDead()) return attached;
  // A carrier who died lets the flag fall where he lies: followed on, the
  // flag would stay his until somebody looted the token from his body, and
  // neither side could send it home or take it.
  dropFrom(carrier);
  return EntityHandle();
}

void CaptureItem::dropFrom(Entity& carrier) {
  // Detached first, so that the token, as it leaves the inventory, finds a
  // flag that is already down.
  setAttached(EntityHandle());
  EntityHandle given;
  carrier.transferItem(invObject, given, 1);
}

void CaptureItem::followCarrier() {
  if (livingCarrier().isNull()) return;
  Entity& carrier = *attached.get();
  orientation = carrier.orientation;
  position = carrier.position;
  if (isOnMap()) updateMapPosition();
  if (theWorld != nullptr) setNextEngineThink(theWorld->tickTime + theWorld->tickLength);
}

std::int32_t CaptureItem::teamOfUser(Entity& user) {
  Player* player = capturePlayerOf(user);
  return player != nullptr ? static_cast<std::int32_t>(player->team) : 0;
}

ActionResult CaptureItem::use(EntityHandle userHandle, EntityHandle) {
  if (!userHandle.isValid()) return ActionResult();
  Entity& user = *userHandle.get();
  const EntityHandle carrier = livingCarrier();
  if (teamOfUser(user) == team) {
    // A flag in enemy hands is not displaced: its carrier holds the token,
    // and sending the flag home from under him would leave him a token to
    // score with all the same.
    if (!carrier.isNull()) return ActionResult();
    if (!(position == homePosition)) {
      onCaptureDropped();
    } else {
      scoreCapturedFlags(user);
    }
    return ActionResult::success();
  }
  if (!carrier.isNull()) {
    // Only the carrier can give the flag up: anyone else holds no token,
    // and detaching the flag from under its carrier would let a second
    // pickup make a second token for the same flag.
    if (carrier != userHandle) return ActionResult();
    dropFrom(user);
    return ActionResult::success();
  }
  giveTo(user);
  return ActionResult::success();
}

void CaptureItem::giveTo(Entity& user) {
  Entity* token = CaptureInvItem::classType.create(true);
  if (token == nullptr) return;
  invObject = token->handle;
  token->setSprite(spriteName);
  token->setAttached(handle);
  EntityHandle held;
  user.addItem(invObject, held, 1, false);
  setAttached(user.handle);
  if (theWorld != nullptr) setNextEngineThink(theWorld->tickTime);
}

void CaptureItem::scoreCapturedFlags(Entity& user) {
  for (EntityHandle item : user.getItems()) {
    if (!item.isValid() || !item.get()->isCaptureItem()) continue;
    // Only the token its flag was last given for, while the user carries
    // that flag, is a capture: a damaged saved game may hold a second token
    // for a flag, or one for a flag somebody else carries, and each would
    // score again and send that flag home from wherever it is.
    auto* token = dynamic_cast<CaptureInvItem*>(item.get());
    CaptureItem* captured = token != nullptr ? token->currentFlag() : nullptr;
    const bool scores = captured != nullptr && captured->attached == user.handle;
    EntityHandle capturedFlag = captured != nullptr ? captured->handle : EntityHandle();
    // The token leaves the inventory first: sent home first, it would no
    // longer resolve, and the inventory would keep a dead link.
    EntityHandle given;
    user.transferItem(item, given, 1);
    if (item.isValid()) item.get()->destroy();
    if (!scores) continue;
    if (capturedFlag.isValid()) capturedFlag.get()->onCaptureDropped();
    // Only teams 0..8 have records; a player index or team index out of
    // range (a lobby may set either) scores nothing.
    Player* player = capturePlayerOf(user);
    if (player == nullptr || player->team >= World::teamCount) continue;
    theWorld->teams[player->team].captures += teamCaptureScore;
    // The score comes back from a saved game as stored, anywhere in range.
    player->captureScore = addSaturated(player->captureScore, playerCaptureScore);
  }
}

void CaptureItem::stream(EntityStream& s) {
  s.classMarker("CaptureItem");
  s.group("CaptureItem");
  s.entityField("InvObject", invObject, false);
  s.intField("Team", team, 0, 0);
  s.realField("Home X", homePosition.x, 0.0f, 0);
  s.realField("Home Y", homePosition.y, 0.0f, 0);
  s.realField("Home Z", homePosition.z, 0.0f, 0);
  // A home at no place (a damaged file) is never reached, and a flag sent
  // there is lost: such a home counts as unset, and postLoad takes the
  // placed position.
  if (s.mode == StreamMode::read && !isFinite(homePosition)) {
    reportWarning("game/entity/unusable/capture_item", __LINE__,
                  "CaptureItem %s: home (%g, %g, %g) taken as unset", displayName.text(),
                  static_cast<double>(homePosition.x), static_cast<double>(homePosition.y),
                  static_cast<double>(homePosition.z));
    homePosition = Vec3{};
  }
  Entity::stream(s);
  markCaptureFlags();
  if (s.mode == StreamMode::read) warnOfTeamNoSquadJoins();
}

void CaptureItem::warnOfTeamNoSquadJoins() {
  // A squad that enters joins one of the World's teams, 0 to 8: a flag of
  // any other team is nobody's to send home or to score at, and every side
  // takes it as an enemy's, with no word of why. The modder hears of it as
  // the flag is read in.
  if (team < 0 || team >= World::teamCount)
    reportWarning(
        "game/entity/unusable/capture_item", __LINE__,
        "CaptureItem %s: Team %d is none of the teams 0 to 8: no squad that enters sends it home or "
        "scores at it",
        displayName.text(), static_cast<int>(team));
}

// ---- CaptureInvItem ----

Entity* CaptureInvItem::ClassTypeCaptureInvItem::create(bool addToWorld) const {
  return finishCreate(new CaptureInvItem, addToWorld);
}

std::uint32_t CaptureInvItem::ClassTypeCaptureInvItem::getFlags() const {
  return entityClassFlags("CaptureInvItem");
}

CaptureInvItem::CaptureInvItem() { className = "CaptureInvItem"; }

void CaptureInvItem::initDefaults() {
  Collectable::initDefaults();
  // Unique: the inventory lists the token itself, never a copy, so the
  // token keeps its flag.
  unique = true;
  flags |= captureTransientFlag;
  entityFlags |= MapEntity::revealedBit;
}

void CaptureInvItem::onCaptureDropped() {
  if (attached.isValid()) attached.get()->onCaptureDropped();
  destroy();
}

CaptureItem* CaptureInvItem::currentFlag() {
  auto* flag = dynamic_cast<CaptureItem*>(attached.get());
  return flag != nullptr && attached.isValid() && flag->invObject == handle ? flag : nullptr;
}

void CaptureInvItem::onRemovedFromInventory(EntityHandle holder) {
  CaptureItem* flag = currentFlag();
  if (flag != nullptr && holder.isValid() && flag->attached == holder) flag->use(holder, EntityHandle());
  destroy();
}

void CaptureInvItem::stream(EntityStream& s) {
  Collectable::stream(s);
  unique = true;
  flags |= captureTransientFlag;
  entityFlags |= MapEntity::revealedBit;
}

// ---- FlagPoint ----

Entity* FlagPoint::ClassTypeFlagPoint::create(bool addToWorld) const {
  return finishCreate(new FlagPoint, addToWorld);
}

std::uint32_t FlagPoint::ClassTypeFlagPoint::getFlags() const { return entityClassFlags("FlagPoint"); }

FlagPoint::FlagPoint() { className = "FlagPoint"; }

void FlagPoint::initDefaults() {
  Entity::initDefaults();
  teamIndex = 0;
  markFlagPoint();
}

// Transient, and drawn only as an editor marker.
void FlagPoint::markFlagPoint() { flags |= captureTransientFlag | MapObjectCore::invisibleFlag; }

void FlagPoint::stream(EntityStream& s) {
  s.classMarker("Flag Point");
  s.group("Flag Point");
  s.intField("TeamIndex", teamIndex, 0, FieldFlags::instance);
  Entity::stream(s);
  markFlagPoint();
}
