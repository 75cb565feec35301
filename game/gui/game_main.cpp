#include "game/gui/game_main.h"

#include "engine/display/display.h"
#include "engine/event/event_callback.h"
#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "engine/math/saturating.h"
#include "engine/report/error_record.h"
#include "engine/window/window_manager.h"
#include "game/entity/entity.h"
#include "game/world/player.h"
#include "game/world/world.h"

namespace {

// The map flag of a selected entity.
constexpr std::uint8_t selectedFlag = 0x40;

}  // namespace

WGameMain* WGameMain::singleton = nullptr;

WGameMain::WGameMain(WWindow* parent, Client* gameClient)
    : Client::ClientWindow(parent), client(gameClient), worldView(new WGameWorld(this)) {
  if (parent != nullptr) resize(Point(parent->width(), parent->height()));
  worldView->setLocalPlayer(localPlayer());
  singleton = this;
  if (theWorld != nullptr) theWorld->worldHandler = this;
  eventManager.addListener(EventCallback(this, &WGameMain::onKeyPress), KeyPressEvent::staticType());
  eventManager.addListener(EventCallback(this, &WGameMain::onMousePress), MousePressEvent::staticType());
}

WGameMain::~WGameMain() {
  if (theWorld != nullptr && theWorld->worldHandler == this) theWorld->worldHandler = nullptr;
  if (singleton == this) singleton = nullptr;
}

Player* WGameMain::localPlayer() const {
  if (theWorld == nullptr || client == nullptr) return nullptr;
  for (Player& player : theWorld->players)
    if (client->isLocalPlayer(player)) return &player;
  return nullptr;
}

bool WGameMain::isSelected(Entity& entity) { return (entity.entityFlags & selectedFlag) != 0; }

bool WGameMain::isPlayerControlled(Entity& entity) { return entity.isAlive(); }

void WGameMain::ensureSelection() {
  // The squads exist now: the world view learns whose it commands.
  Player* local = localPlayer();
  worldView->setLocalPlayer(local);
  if (local == nullptr) return;
  // A selection that exists (a saved game's) names the current member: the
  // one the player was commanding stays the one the screens act for.
  for (EntityHandle member : local->squad) {
    Entity* entity = member.get();
    if (entity != nullptr && isSelected(*entity)) {
      local->currentMember = member;
      return;
    }
  }
  for (EntityHandle member : local->squad) {
    Entity* entity = member.get();
    if (entity == nullptr || entity->nullFlag || !entity->isAlive()) continue;
    entity->entityFlags = static_cast<std::uint8_t>(entity->entityFlags | selectedFlag);
    entity->stampChange();
    local->currentMember = member;
    return;
  }
}

void WGameMain::onParentResized(Point parentSize) { resize(parentSize); }

void WGameMain::onChat(std::int32_t sender, const String& text, std::uint8_t team) {
  // Joined, not formatted: the line is the player's own bytes, which may
  // be longer than a formatted text holds or hold a zero byte, and every
  // one of them is shown.
  lastChatLine = String("[") + client->getPlayerName(sender) + (team != 0 ? "] (team): " : "]: ") + text;
}

void WGameMain::onEntityChat(std::int32_t sender, EntityHandle speaker, const String& text) {
  (void)speaker;
  onChat(sender, text, 0);
}

void WGameMain::onCentreView(Player* player, const Vec3& point) {
  if (player != nullptr && client != nullptr && client->isLocalPlayer(*player)) worldView->centerOn(point);
}

void WGameMain::onPlayerLeft(Player* player) {
  if (player == nullptr) return;
  reportWarning("game/gui/game_main", __LINE__, "net_playerLeft: %s", player->setup.getName().text());
}

void WGameMain::onMemberSelected(Player* player, EntityHandle member) {
  // Another side's turn is not this player's business: the view stays
  // where the player left it.
  if (player != nullptr) {
    if (client == nullptr || !client->isLocalPlayer(*player)) return;
    player->currentMember = member;
  }
  worldView->glideTo(member.get()->position);
}

bool WGameMain::onEntitySpeech(EntityHandle, const String&, std::uint32_t) { return true; }

void WGameMain::onMissionEnd() {
  // The World tells every tick once the match is decided, and may tell
  // again in a later tick of the same frame: the first telling ends the
  // mission, and its outcome stands.
  if (isClosed()) return;
  const Player* local = localPlayer();
  // A side wins with its own objective or its team's: a time limit in an
  // assault game marks only the teams.
  bool won = local != nullptr && local->won != 0;
  if (local != nullptr && local->team < World::teamCount && theWorld->teams[local->team].objectiveDone != 0)
    won = true;
  if (won)
    missionWon = 1;
  else
    missionLost = 1;
  close(closeOk);
}

void WGameMain::onModalTick() {
  firstFrameShown_ = true;
  frames = nextWrapped(frames);
  Display* display = manager != nullptr ? manager->display() : nullptr;
  if (display != nullptr && display->canDraw()) {
    worldView->drawView(*display);
    cursor_.present(*display);
  }
  if (closesAfterFirstFrame) close(closeCancel);
}

bool WGameMain::mayTakeOrders(Entity& member) {
  return member.nullFlag == 0 && member.isAlive() && !member.isUnconscious() && theWorld != nullptr &&
         theWorld->isEntityTurn(EntityHandle::fromEntity(&member));
}

EntityHandle WGameMain::orderedMember() const {
  Player* local = localPlayer();
  if (local == nullptr) return EntityHandle();
  // The member the player has selected; in turn-based play that is the one
  // whose turn it is. The first of the squad may be out of its turn, on
  // overwatch or knocked out: an order for it would be dropped by every
  // peer, and no other member could be moved at all.
  // A member that is gone (its handle stale) is passed over.
  for (EntityHandle member : local->squad)
    if (Entity* entity = member.get(); entity != nullptr && isSelected(*entity) && mayTakeOrders(*entity))
      return member;
  for (EntityHandle member : local->squad)
    if (Entity* entity = member.get(); entity != nullptr && mayTakeOrders(*entity)) return member;
  return EntityHandle();
}

bool WGameMain::clickAt(Point viewPoint, std::uint16_t modifiers) {
  if (client == nullptr) return false;
  EntityHandle member = orderedMember();
  if (!member.isValid()) return false;
  Entity& entity = *member.get();
  const bool run = WGameWorld::runFlag(entity, WGameWorld::clickRuns(modifiers));
  return client->queueMove(member, worldView->viewToWorld(viewPoint, entity.position.y),
                           run ? Client::runModifier : 0);
}

bool WGameMain::useOn(EntityHandle item, EntityHandle target, std::uint16_t modifiers) {
  if (client == nullptr) return false;
  EntityHandle member = orderedMember();
  if (!member.isValid()) return false;
  return client->queueUseOn(member, item, target,
                            WGameWorld::runFlag(*member.get(), WGameWorld::clickRuns(modifiers)));
}

bool WGameMain::takesCommands() const {
  // The events reach every listener: a key for a dialog over the game, one
  // that comes after the mission ended, or one pressed while it loaded, is
  // not a command.
  return firstFrameShown_ && takesInput();
}

void WGameMain::onKeyPress(const KeyPressEvent& event) {
  if (!takesCommands()) return;
  if (event.key == keyEscape) close(closeCancel);
}

void WGameMain::onMousePress(const MousePressEvent& event) {
  if (!takesCommands()) return;
  if (event.button == keyLButton) clickAt(Point(event.x, event.y), event.modifiers);
}
