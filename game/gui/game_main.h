#pragma once
// The main game window: the top-level window of a running mission, shown
// for exactly as long as the mission is played. It is the World's
// listener and owns the world view. At most one exists at a time, reached
// through WGameMain::singleton, which is null whenever no mission window
// exists.
//
// So far the least of it that the session uses: the selection of a squad
// member, the waiting list shown while players load, the world view's camera
// and its drawing each frame, a left click that orders the selected member of
// the local squad (else the first that may act) to walk or run there, and
// Escape, which ends the mission; both only while the window is open, has shown
// its first frame and no other modal window runs above it. The screens, the
// heads-up windows and the other hot keys come with the in-game screens.

#include <cstdint>

#include "engine/string/string.h"
#include "game/gui/game_world.h"
#include "game/gui/screen_cursor.h"
#include "game/net/client.h"
#include "game/world/world_handler.h"

class Entity;
class KeyPressEvent;
class MousePressEvent;
class Player;

class WGameMain : public Client::ClientWindow, public WorldHandler {
 public:
  static WGameMain* singleton;

  // Over the parent's whole area; becomes the singleton and the World's
  // listener.
  WGameMain(WWindow* parent, Client* client);
  WGameMain(const WGameMain&) = delete;
  WGameMain& operator=(const WGameMain&) = delete;
  // Leaves the World's listener slot and the singleton.
  ~WGameMain() override;

  // The World player the client plays, or null.
  Player* localPlayer() const;
  // Makes sure one of the local player's squad members is selected: when
  // none is, the first living one is. The first selected member becomes the
  // player's current one.
  void ensureSelection();
  // The list of players that are still loading.
  void showPlayerList(bool show) { playerListShown = show; }

  // Each frame: the world view is drawn and put on the screen with the
  // mouse cursor (with a display that can draw). Closes after its first frame
  // when closesAfterFirstFrame is set: where nobody can see or close the
  // window, a run ends by itself. From the first frame on the window takes
  // the player's input.
  void onModalTick() override;
  // Queues a Move to the map position under the view point for the member
  // the player commands (orderedMember); false when there is none. Whether
  // the member runs is the world view's run flag for a click with these
  // modifiers (WGameWorld::clickRuns, WGameWorld::runFlag).
  bool clickAt(Point viewPoint, std::uint16_t modifiers = 0);
  // Queues a UseOn for the member the player commands: the item (null to
  // work the target itself: a door, a container, a body to search) used on
  // the target, the member running as a click with these modifiers asks of
  // it. False when no member may take the order.
  bool useOn(EntityHandle item, EntityHandle target, std::uint16_t modifiers = 0);
  // The local squad's member a click orders: the first selected one that
  // may take an order now, else the first that may; null when none may.
  EntityHandle orderedMember() const;

  static bool isSelected(Entity& entity);
  // A member the player commands: alive.
  static bool isPlayerControlled(Entity& entity);
  // A member whose order every peer carries out now: alive, awake and, in
  // turn-based play, having its turn.
  static bool mayTakeOrders(Entity& member);

  // ---- Client::ClientWindow.
  void onParentResized(Point parentSize) override;
  void onChat(std::int32_t sender, const String& text, std::uint8_t team) override;
  void onEntityChat(std::int32_t sender, EntityHandle speaker, const String& text) override;

  // ---- WorldHandler.
  void onCentreView(Player* player, const Vec3& point) override;
  void onPlayerLeft(Player* player) override;
  // The local player's member becomes its current one and the view glides
  // to it, as it does to a member given without a player; another
  // player's member changes nothing.
  void onMemberSelected(Player* player, EntityHandle member) override;
  // Every line is taken: the game screen shows no spoken lines of its own,
  // and a line refused would wait in the World's queue for the rest of the
  // run, with every later one behind it.
  bool onEntitySpeech(EntityHandle speaker, const String& text, std::uint32_t colour) override;
  // The match is decided: the local player's side won (its own objective
  // or its team's is done) or lost, and the window closes, which ends the
  // mission. Once closed, later tellings change nothing.
  void onMissionEnd() override;

  bool closesAfterFirstFrame = false;
  // Frames shown so far; past the largest value it comes round to the
  // smallest.
  int frames = 0;
  Client* client;
  // A child of this window.
  WGameWorld* worldView;
  bool playerListShown = false;
  // The last chat line shown, with its sender's name.
  String lastChatLine;

 private:
  void onKeyPress(const KeyPressEvent& event);
  void onMousePress(const MousePressEvent& event);
  // Whether a key or press delivered now is a command for the game.
  bool takesCommands() const;

  // Set by the first frame. The mission loads without running frames, so
  // what the player pressed meanwhile waits for the game window's first
  // frame: it was meant for what the screen showed then, not for a view of
  // the map the player had not yet seen.
  bool firstFrameShown_ = false;

  // The system's pointer is hidden over the game's window: the player
  // points with this one.
  ScreenCursor cursor_{*this};
};
