// The map view's draw pass and the back buffer it draws into: the whole
// view is drawn on the first frame, into a back buffer of a new size, and
// after every rebuild of the display's buffers ("display change"), which
// leaves a back buffer of the same size without its pixels; otherwise the
// pass draws only what the frame made dirty and trusts the back buffer to
// hold the rest.

#include "game/gui/map_view_pass.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/event/display_events.h"
#include "engine/event/event_manager.h"
#include "engine/image/image32.h"
#include "engine/map/map_manager.h"
#include "engine/render/render.h"

namespace {

// The view's plain background, where no map is drawn.
constexpr Color32 background = Color32::rgb(20, 24, 32);

// A back buffer as a display makes it: every pixel black.
Image32* blankBuffer(Point size) {
  Image32* image = Image32::create(size);
  image->rect(Rect(0, 0, size.x, size.y), Color32::rgb(0, 0, 0), true);
  return image;
}

long backgroundPixels(const Image& image) {
  long count = 0;
  for (std::int32_t y = 0; y < image.height(); ++y) {
    for (std::int32_t x = 0; x < image.width(); ++x) count += image.getPixel(Point(x, y)) == background;
  }
  return count;
}

TEST(MapViewPass, DrawsTheWholeViewIntoEveryNewBackBuffer) {
  const Point size(64, 48);
  const long whole = static_cast<long>(size.x) * size.y;
  const struct {
    const char* name;
    Point size;
    bool displayChanged;
    long drawn;
  } cases[] = {
      // Nothing is dirty: the pass keeps to what the last frame drew.
      {"the same size, no rebuild", size, false, 0},
      {"another size", Point(size.x + 1, size.y + 1), false, static_cast<long>(size.x + 1) * (size.y + 1)},
      // A rebuild at the same size (a window grown and shrunk back before
      // the next frame, the desktop's depth changed, lost surfaces
      // restored) leaves a new buffer of the old size.
      {"the same size after a display change", size, true, whole},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NullRender render;
    MapManager map;
    MapViewPass pass;
    Image32* first = blankBuffer(size);
    EXPECT_TRUE(pass.draw(render, *first, map, false, nullptr));
    EXPECT_EQ(backgroundPixels(*first), whole);
    first->release();

    if (c.displayChanged) eventManager.postEvent(DisplayChangeEvent());
    Image32* next = blankBuffer(c.size);
    EXPECT_EQ(pass.draw(render, *next, map, false, nullptr), c.drawn != 0);
    EXPECT_EQ(backgroundPixels(*next), c.drawn);
    next->release();
  }
}

// The centre is saved with a game, which is refused on loading when the
// centre is not a finite number: a focus that is none (an entity's position
// from a damaged file) leaves the view where it was.
TEST(MapViewPass, AFocusThatIsNoPlaceKeepsTheCentre) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Rect area(0, 0, 64, 48);
  const Vec3 focus{10.0f, 1.0f, 20.0f};
  const Vec3 noPlaces[] = {
      {nan, 1.0f, 20.0f}, {10.0f, nan, 20.0f}, {10.0f, 1.0f, nan}, {inf, 1.0f, 20.0f}, {10.0f, -inf, 20.0f}};
  for (const Vec3& noPlace : noPlaces) {
    SCOPED_TRACE(testing::Message() << noPlace.x << ", " << noPlace.y << ", " << noPlace.z);
    NullRender render;
    MapManager map;
    MapViewPass::centre(render, map, area, focus, 6);
    const Point offset = map.projection.offset();
    MapViewPass::centre(render, map, area, noPlace, 6);
    EXPECT_TRUE(isFinite(map.projection.centre()));
    EXPECT_EQ(map.projection.centre(), focus);
    EXPECT_EQ(map.projection.offset(), offset);
    // A place again moves the view there.
    MapViewPass::centre(render, map, area, Vec3{}, 6);
    EXPECT_EQ(map.projection.centre(), Vec3{});
  }
}

// A focus far off the map (finite, but beyond any picture) puts the offset
// at the end of the 32-bit range; lowering the view from there stays at that
// end instead of wrapping round to the other side.
TEST(MapViewPass, LoweringAFarOffViewStaysAtTheRangesEnd) {
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
  const Rect area(0, 0, 64, 48);
  const struct {
    float coordinate;
    std::int32_t lower;
    std::int32_t offsetY;
  } cases[] = {
      // Far up the map: the screen offset is pushed down past the range.
      {1e30f, 40, most},
      // Far down the map: up past the range, lowered the other way.
      {-1e30f, -40, least},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coordinate);
    NullRender render;
    MapManager map;
    MapViewPass::centre(render, map, area, Vec3{c.coordinate, c.coordinate, c.coordinate}, c.lower);
    EXPECT_EQ(map.projection.offset().y, c.offsetY);
  }
}

}  // namespace
