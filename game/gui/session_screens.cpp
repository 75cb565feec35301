#include "game/gui/session_screens.h"

#include <memory>

#include "common/language.h"
#include "common/wmisc_gui.h"
#include "engine/report/exception.h"
#include "game/entity/entity.h"
#include "game/net/server.h"
#include "game/world/world.h"

namespace {

constexpr std::int32_t screenWidth = 800;
constexpr std::int32_t screenHeight = 600;
// The squad a network game allows when its settings say nothing.
constexpr std::int32_t defaultSquadSize = 6;

Rect centredScreen(const WWindow* parent) {
  const std::int32_t x = parent != nullptr ? (parent->width() - screenWidth) / 2 : 0;
  const std::int32_t y = parent != nullptr ? (parent->height() - screenHeight) / 2 : 0;
  return Rect{x, y, x + screenWidth, y + screenHeight};
}

// The screens' labels are window texts ("scoreList_teams",
// "genericGui_close", "misc_victory"): the gui table's, else the game
// tables'. The error texts hold only what failures carry.
String text(const char* key) { return textLookup(key); }

}  // namespace

WDummyGameSetup::WDummyGameSetup(WWindow* parent, Client* gameClient, Server* host)
    : Client::ClientWindow(parent, centredScreen(parent)), client(gameClient), server(host) {}

void WDummyGameSetup::onTick() {
  if (server == nullptr || server->launching != 0 || isClosed()) return;
  try {
    server->startGame(false);
  } catch (const Exception& error) {
    // The private host's one player is ready from the first tick on, so a
    // refused start stays refused: asking again every frame would only
    // repeat the error behind a screen that never changes. The session goes
    // back to its caller as after any start that failed.
    showException(this, error);
    close(closeCancel);
  }
}

WGameSetup::WGameSetup(WWindow* parent, Client* gameClient, Server* host)
    : Client::ClientWindow(parent, centredScreen(parent)), client(gameClient), server(host) {}

void WGameSetup::onTick() {
  if (server == nullptr || server->launching != 0 || isClosed()) return;
  try {
    server->startGame(false);
  } catch (const XNetwork&) {
    // Somebody is not ready yet: asked again next tick.
  }
}

WMultiSetup::WMultiSetup(WWindow* parent, Client* gameClient)
    : WWindow(parent, centredScreen(parent)), client(gameClient) {}

void WMultiSetup::onTick() { close(client != nullptr && client->connected != 0 ? closeOk : closeCancel); }

WSquadSetup::WSquadSetup(WWindow* parent, Client* gameClient, Server* host)
    : WWindow(parent, centredScreen(parent)), client(gameClient), server(host) {}

void WSquadSetup::onTick() {
  if (isClosed()) return;
  std::int32_t size = client->gameSettings.maxSquadMembers;
  if (size <= 0) size = defaultSquadSize;
  client->ownFiles.clear();
  for (std::size_t i = 0; i < demoCharacterCount && static_cast<std::int32_t>(client->ownFiles.size()) < size;
       ++i)
    client->ownFiles.push_back(String(demoCharacterFolder) + demoCharacterFiles[i]);
  close(closeOk);
}

WCampaignWindow::WCampaignWindow(WWindow* parent, Client* gameClient, Server* host)
    : WWindow(parent, centredScreen(parent)) {
  (void)gameClient;
  (void)host;
}

WMultiEndScreen::WMultiEndScreen(WWindow* parent, const String& background, bool won, Client* client)
    : WWindow(parent, centredScreen(parent)), picture(background) {
  new WKEZLargeText(this, Rect{0, 50, 800, 75}, text(won ? "misc_victory" : "misc_failure"));
  new WKEZMediumText(this, Rect{135, 165, 425, 185}, text("scoreList_teams"));
  new WKEZMediumText(this, Rect{425, 165, 525, 185}, text("scoreList_frags"));
  new WKEZMediumText(this, Rect{525, 165, 625, 185}, text("scoreList_alive"));
  new WKEZButton(this, Rect{280, 540, 520, 570}, text("genericGui_close"), closeOk);

  if (theWorld == nullptr) return;
  PlayerScoreList* scores = theWorld->buildScores();
  if (scores == nullptr) return;
  std::int32_t previousTeam = -1;
  const Player* local = nullptr;
  for (Player& player : theWorld->players)
    if (client != nullptr && client->isLocalPlayer(player)) local = &player;
  std::int32_t localTeam = -1;
  for (const PlayerScore& score : *scores)
    if (local != nullptr && theWorld->getPlayer(score.playerIndex) == local) localTeam = score.team;
  for (const PlayerScore& score : *scores) {
    if (score.team != previousTeam) {
      Row team;
      team.team = true;
      team.name = score.team == lobbyTeam ? text("scoreList_lobbyTeam") : score.teamName;
      team.local = score.team == localTeam;
      rows.push_back(team);
      previousTeam = score.team;
    }
    Row row;
    row.name = score.name;
    const Player* player = theWorld->getPlayer(score.playerIndex);
    row.colour = player != nullptr ? (player->setup.colour & 15) : 0;
    row.local = player != nullptr && player == local;
    row.frags = score.score;
    row.alive = score.alive;
    rows.push_back(row);
  }
}

WKEZFrequency::WKEZFrequency(WWindow* parent, std::int32_t start)
    : WWindow(parent, Rect{0, 0, 300, 160}), frequency(start) {}

bool WKEZFrequency::askFrequency(Client* client, EntityHandle actor, EntityHandle trap) {
  if (client == nullptr || theWorld == nullptr || !actor.isValid()) return false;
  const Player* side = theWorld->getPlayer(actor.get()->playerIndex);
  const std::int32_t start = side != nullptr ? side->lastTrapFrequency : 0;
  auto* dialog = new WKEZFrequency(client, start);
  std::unique_ptr<WKEZFrequency> owned(dialog);
  // A dialog that cannot run (no manager) is confirmed as it starts.
  const std::int32_t code = dialog->manager != nullptr ? dialog->runModal() : closeOk;
  if (code != closeOk) return false;
  return client->queueSetTrapFrequency(actor, trap, static_cast<std::uint32_t>(dialog->frequency));
}
