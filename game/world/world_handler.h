#pragma once
// The one listener through which the World, the actors and the mission
// scripts tell the game screens what the local player should see or hear.
// The main game window implements it and installs itself in the World;
// every operation does nothing by default (the one with a result answers
// false), so the World calls it without asking who listens.

#include <cstdint>

#include "engine/math/vec3.h"
#include "engine/string/string.h"
#include "game/world/entity_handle.h"

class Player;

class WorldHandler {
 public:
  WorldHandler() = default;
  WorldHandler(const WorldHandler&) = default;
  WorldHandler& operator=(const WorldHandler&) = default;
  virtual ~WorldHandler() = default;

  // A player has left the game.
  virtual void onPlayerLeft(Player* player) { (void)player; }
  // The view of a player is to be centred on a world point.
  virtual void onCentreView(Player* player, const Vec3& point) {
    (void)player;
    (void)point;
  }
  // A squad member was hit; the panel entity is the member's squad panel.
  virtual void onMemberAttacked(Player* player, EntityHandle attacked, EntityHandle panel) {
    (void)player;
    (void)attacked;
    (void)panel;
  }
  // A squad member noticed something; the argument is not read.
  virtual void onMemberNotice(Player* player, std::int32_t argument, EntityHandle panel) {
    (void)player;
    (void)argument;
    (void)panel;
  }
  // The World makes an entity the acting member (player may be null).
  virtual void onMemberSelected(Player* player, EntityHandle member) {
    (void)player;
    (void)member;
  }
  virtual void onOpenInventory(Player* player) { (void)player; }
  // An entity shows a line of text.
  virtual void onEntityText(EntityHandle entity, const String& text, std::uint32_t colour) {
    (void)entity;
    (void)text;
    (void)colour;
  }
  // An entity (the null handle for a plain line) says a line; true when the
  // line was shown, false to have the World keep it queued.
  virtual bool onEntitySpeech(EntityHandle speaker, const String& text, std::uint32_t colour) {
    (void)speaker;
    (void)text;
    (void)colour;
    return false;
  }
  virtual void onLoot(EntityHandle actor, EntityHandle container) {
    (void)actor;
    (void)container;
  }
  virtual void onSteal(EntityHandle actor, EntityHandle victim) {
    (void)actor;
    (void)victim;
  }
  virtual void onBarter(EntityHandle actor, EntityHandle trader) {
    (void)actor;
    (void)trader;
  }
  // A speech node is said.
  virtual void onSpeech(EntityHandle other, EntityHandle speaker, const String& text) {
    (void)other;
    (void)speaker;
    (void)text;
  }
  // An actor picks up a stack of several items.
  virtual void onTakeStack(EntityHandle actor, EntityHandle item) {
    (void)actor;
    (void)item;
  }
  virtual void onCloseScreens(Player* player) { (void)player; }
  // A log or game message; the screen shows it when the player's
  // message-detail setting is at least the level.
  virtual void onMessage(const String& text, std::int32_t level, std::uint8_t popUp, std::uint32_t colour) {
    (void)text;
    (void)level;
    (void)popUp;
    (void)colour;
  }
  // A message about an entity, under the same detail rule.
  virtual void onEntityMessage(EntityHandle entity, std::int32_t level, const String& text,
                               std::uint8_t popUp, std::uint32_t colour) {
    (void)entity;
    (void)level;
    (void)text;
    (void)popUp;
    (void)colour;
  }
  virtual void onTutorText(const String& title, const String& text) {
    (void)title;
    (void)text;
  }
  // A sound meant for one player.
  virtual void onPlaySound(Player* player, const String& soundName) {
    (void)player;
    (void)soundName;
  }
  // A multiplayer mission has ended.
  virtual void onMissionEnd() {}
};
