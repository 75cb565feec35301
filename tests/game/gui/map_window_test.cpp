// The map window's local player: the World's record of the player whose
// squad the window's user commands, found again on every question, so that
// the World's player list may grow under an open window.

#include "game/gui/map_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/image/image32.h"
#include "engine/map/map_manager.h"
#include "engine/render/render.h"
#include "engine/sound/sound_manager.h"
#include "game/entity/entity.h"
#include "game/gui/game_world.h"
#include "game/world/player.h"
#include "tests/engine/movie/movie_test_display.h"
#include "tests/game/world/world_scope.h"

namespace {

TEST(MapWindow, TheLocalPlayerIsTheWorldsRecordAfterThePlayerListGrows) {
  WorldScope scope;
  World& world = scope.world;
  world.players.resize(2);
  WGameWorld view(nullptr);
  view.setLocalPlayer(&world.players[1]);
  ASSERT_EQ(WMapWindow::findLocalPlayer(), &world.players[1]);
  // A mission start adds a player for every random encounter group; the
  // list moves to new storage.
  world.players.resize(world.players.capacity() + 4);
  EXPECT_EQ(WMapWindow::findLocalPlayer(), &world.players[1]);
  // A record that is not the World's is no local player.
  const Player stranger;
  view.setLocalPlayer(&stranger);
  EXPECT_EQ(WMapWindow::findLocalPlayer(), nullptr);
}

// Following an entity that is gone (its handle taken before it was removed)
// moves the view nowhere: not to the null entity's place at the map's
// corner.
TEST(MapWindow, CentringOnAnEntityThatIsGoneKeepsTheView) {
  WorldScope scope;
  World& world = scope.world;
  auto* entity = new Entity;
  ASSERT_TRUE(world.allocateEntity(entity));
  entity->position = Vec3{100.0f, 0.0f, 100.0f};
  const EntityHandle followed = EntityHandle::fromEntity(entity);
  EntityHandle removed = followed;
  world.removeEntity(removed);
  world.drainRemovalQueue();

  WGameWorld view(nullptr);
  const Vec3 where{50.0f, 2.0f, 60.0f};
  view.centerOn(where);
  view.centreOnEntity(followed);
  view.onTick();
  EXPECT_EQ(view.camera, where);
  EXPECT_TRUE(view.atRest());
}

// A place that is no number (an entity's position from a damaged file, a
// spawn point) leaves the view where it is and at rest: a view that went
// there would never be at rest, and a joining peer waits for it to settle
// before it reports the mission loaded.
TEST(MapWindow, AViewSentToNoPlaceStaysAtRest) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Vec3 noPlaces[] = {{nan, 0.0f, 10.0f}, {10.0f, nan, 10.0f}, {10.0f, 0.0f, -inf}};
  for (const Vec3& noPlace : noPlaces) {
    SCOPED_TRACE(testing::Message() << noPlace.x << ", " << noPlace.y << ", " << noPlace.z);
    WorldScope scope;
    WGameWorld view(nullptr);
    const Vec3 where{50.0f, 2.0f, 60.0f};
    view.centerOn(where);
    view.centerOn(noPlace);
    EXPECT_EQ(view.camera, where);
    EXPECT_TRUE(view.atRest());
    view.glideTo(noPlace);
    view.onTick();
    EXPECT_EQ(view.camera, where);
    EXPECT_TRUE(view.atRest());
  }
}

// The view's centre stays over the map: a place beyond the map's x or z
// extent is taken at the extent's edge, whether the view jumps or glides
// there; the height stays the place's own.
TEST(MapWindow, TheViewStaysOverTheMap) {
  WorldScope scope;
  scope.world.mapManager().extent = MapManager::Limits{10.0f, 20.0f, 110.0f, 80.0f};
  struct Case {
    const char* what;
    Vec3 place;
    Vec3 held;
  };
  const Case cases[] = {
      {"inside", {50.0f, 2.0f, 60.0f}, {50.0f, 2.0f, 60.0f}},
      {"on the edges", {10.0f, 2.0f, 80.0f}, {10.0f, 2.0f, 80.0f}},
      {"past the far x edge", {150.0f, 2.0f, 60.0f}, {110.0f, 2.0f, 60.0f}},
      {"before the near x edge, past the far z edge", {-5.0f, 1.0f, 95.0f}, {10.0f, 1.0f, 80.0f}},
      {"before the near z edge", {50.0f, 3.0f, -40.0f}, {50.0f, 3.0f, 20.0f}},
      {"far off", {1.0e9f, 0.0f, -1.0e9f}, {110.0f, 0.0f, 20.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WGameWorld jumped(nullptr);
    jumped.centerOn(c.place);
    EXPECT_EQ(jumped.camera, c.held);
    WGameWorld glided(nullptr);
    glided.glideTo(c.place);
    glided.onTick();
    EXPECT_EQ(glided.camera, c.held);
    EXPECT_TRUE(glided.atRest());
  }
}

// The player hears the mission from where the view looks: wherever the view
// jumps or glides to, the sound listener stands five units back from its
// centre along the line of sight (1, -1, 1); a place the view ignores moves
// no listener.
TEST(MapWindow, TheSoundListenerFollowsTheView) {
  WorldScope scope;
  scope.world.mapManager().extent = MapManager::Limits{10.0f, 20.0f, 110.0f, 80.0f};
  const float back = 5.0f / std::sqrt(3.0f);
  auto expectListenerBackFrom = [&](Vec3 centre) {
    float x = 0, y = 0, z = 0;
    soundManager.getListenerPosition(x, y, z);
    EXPECT_NEAR(x, centre.x - back, 1e-4f);
    EXPECT_NEAR(y, centre.y + back, 1e-4f);
    EXPECT_NEAR(z, centre.z - back, 1e-4f);
  };
  soundManager.setListenerPosition(0.0f, 0.0f, 0.0f);
  WGameWorld view(nullptr);
  view.centerOn({84.0f, 2.0f, 60.0f});
  expectListenerBackFrom({84.0f, 2.0f, 60.0f});
  view.glideTo({150.0f, 0.0f, 30.0f});
  expectListenerBackFrom({84.0f, 2.0f, 60.0f});  // not there yet
  view.onTick();
  expectListenerBackFrom({110.0f, 0.0f, 30.0f});  // held over the map
  view.centerOn({std::nanf(""), 0.0f, 0.0f});
  expectListenerBackFrom({110.0f, 0.0f, 30.0f});
  soundManager.setListenerPosition(0.0f, 0.0f, 0.0f);
}

// The view draws the map centred on the camera, in the middle of the back
// buffer: a point of the view names the place drawn there. A click on the
// middle of the view is a click on the camera's spot, and one where a place
// appears is a click on that place, wherever it lies in the view.
TEST(MapWindow, APointOfTheViewIsThePlaceDrawnThere) {
  WorldScope scope;
  auto* render = new NullRender;
  movie_test::TestDisplay display(Image32::create(Point(800, 600)));
  {
    WGameWorld view(nullptr);
    view.render = render;
    const Vec3 camera{50.0f, 2.0f, 60.0f};
    view.centerOn(camera);
    ASSERT_TRUE(view.drawView(display));
    const IsoProjection& projection = scope.world.mapManager().projection;
    struct Case {
      const char* what;
      Vec3 place;
      Point drawnAt;
    };
    const Vec3 east{53.0f, 2.0f, 58.5f};
    const Vec3 low{46.0f, 0.0f, 64.0f};
    const Case cases[] = {
        {"the camera's spot", camera, Point(400, 300)},
        // Drawn where the projection puts it, moved to the middle of the view.
        {"a place east of it", east, projection.worldToScreen(east) + Point(400, 300)},
        {"a place on the ground", low, projection.worldToScreen(low) + Point(400, 300)},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const Vec3 found = view.viewToWorld(c.drawnAt, c.place.y);
      EXPECT_NEAR(found.x, c.place.x, 0.15f);
      EXPECT_NEAR(found.z, c.place.z, 0.15f);
    }
  }
  scope.world.mapManager().setRender(nullptr);
  render->release();
}

}  // namespace
