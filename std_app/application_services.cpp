/*
 * Fills the table of managers and factories an application starts with. Managers are pointers to
 * global objects, while the world, campaign and window manager are functions, so those objects
 * exist only once start-up calls them. StandardApplication copies the table when constructed, so a
 * later change to the default one reaches only applications made afterwards.
 */
#include "std_app/application_services.h"

#include "campaign/campaign.h"
#include "common/options.h"
#include "engine/display/display_manager.h"
#include "engine/event/event_manager.h"
#include "engine/file/manager/file_manager.h"
#include "engine/format/image_format_manager.h"
#include "engine/gui/game_cursors.h"
#include "engine/render/render_manager.h"
#include "engine/sound/sound_manager.h"
#include "engine/style/style_manager.h"
#include "engine/time/time_manager.h"
#include "engine/window/window_manager.h"
#include "game/core/game_data.h"
#include "game/world/world.h"
#include "std_app/options_seam.h"
#include "std_app/std_app.h"

namespace {

// The World takes the options' game defaults itself; the network session
// replaces them with the lobby's.
World* newProgramWorld() { return new World; }
// Shutdown calls destroy on the result and then deletes it, so it must come from new.
Campaign* newProgramCampaign() { return new Campaign; }
WWindowManager* newProgramWindowManager(StandardApplication& application, Style* style) {
  return new WWindowManager(application, style);
}

}  // namespace

ApplicationServices ApplicationServices::program() {
  ApplicationServices s;
  // Without the :: the name would find the struct's own member, which a static function has no
  // object for.
  s.fileManager = &::fileManager;
  s.options = &::optionsSeam;
  s.eventManager = &::eventManager;
  s.timeManager = &::timeManager;
  s.displayManager = &::displayManager;
  s.imageFormatManager = &::imageFormatManager;
  s.renderManager = &::renderManager;
  s.styleManager = &::styleManager;
  s.gameCursors = &::gameCursors;
  s.gameData = &::gameData;
  s.soundManager = &::soundManager;
  s.newWorld = newProgramWorld;
  s.newCampaign = newProgramCampaign;
  s.newWindowManager = newProgramWindowManager;
  return s;
}

ApplicationServices& defaultApplicationServices() {
  // Built on the first call; later calls return the same object, replacements included.
  static ApplicationServices services = ApplicationServices::program();
  return services;
}
