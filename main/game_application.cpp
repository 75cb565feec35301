/*
 * Runs the menus as the application's main loop and keeps frame processing from re-entering
 * itself.
 */
#include "main/game_application.h"

#include "engine/profile/profile.h"
#include "main_menu/run_menus.h"

namespace {

bool processing = false;

}  // namespace

bool GameApplication::init() {
  trace("    GameApplication::init()\n");
  return StandardApplication::init();
}

void GameApplication::run() {
  trace("    GameApplication::run()\n");
  quit_ = false;
  if (WWindowManager* manager = windowManager()) runMenus(*manager, render());
}

void GameApplication::uninit() {
  StandardApplication::uninit();
  trace("    GameApplication::uninit()\n");
}

void GameApplication::process() {
  static Profile section("GameApplication::process");
  ProfileScope scope(section);
  if (processing) return;
  processing = true;
  // Made after the check, so a nested call returning early leaves the outer call's flag set; the
  // destructor resets it even when an exception escapes.
  struct Clear {
    ~Clear() { processing = false; }
  } clear;
  StandardApplication::process();
}
