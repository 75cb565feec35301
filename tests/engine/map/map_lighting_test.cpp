// Object lighting: the ambient term, the sun with its shadows, the fade
// past the limits, the tint switch, the packing of colours, the corner
// points by shape class, the tint lights and when objects are relit.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/map_view.h"

namespace {

using namespace map_view;

std::string cornerBytes(const ObjectDrawRecord& record, int corner) {
  return bytesOf(record.cornerColours[corner]);
}

// A scene with the sun and the ambient term set, its view centred on a
// point (world units).
struct LitScene : ViewScene {
  LitScene(const ColorVector& ambient, const ColorVector& sun, const Vec3& centre) {
    map.ambient = ambient;
    map.sunColour = sun;
    map.projection.setCentre(centre);
  }
};

TEST(MapLighting, PackingClampsAndTruncates) {
  struct Case {
    float value;
    std::uint32_t byte;
  };
  const Case cases[] = {{1.0f, 255}, {0.999f, 254}, {-0.2f, 0}, {2.5f, 255}, {0.5f, 127}, {0.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ColorVector colour{c.value, 0.0f, 1.0f};
    const std::uint32_t packed = packColour(colour);
    EXPECT_EQ(packed, 0xFF000000u | c.byte << 16 | 0x0000FFu);
    EXPECT_EQ(colour.r, static_cast<float>(c.byte) * (1.0f / 255.0f));
    EXPECT_EQ(colour.b, 1.0f);
  }
}

TEST(MapLighting, WithoutDynamicLightTheAmbientTermIsWhite) {
  OptionScope restore;
  LitScene scene(ColorVector{0.5f, 0.5f, 0.5f}, ColorVector{0.0f, 0.0f, 0.0f}, Vec3{25.0f, 0.0f, 25.0f});
  ViewEntity& entity = scene.addEntity(100, 0, 100);
  scene.prepare();
  EXPECT_EQ(cornerBytes(*scene.recordOf(entity), 0), "7f7f7f");
  options.render.dynamicLight = false;
  scene.prepare(1);
  EXPECT_EQ(cornerBytes(*scene.recordOf(entity), 0), "ffffff");
}

TEST(MapLighting, TheSunCastsShadowsOfTilesOnTilesOnly) {
  OptionScope restore;
  // A slab high above and toward the sun: the line from each corner of a
  // floor tile at (100, 0, 100) toward the sun passes through it.
  LitScene scene(ColorVector{0.25f, 0.25f, 0.25f}, ColorVector{0.5f, 0.5f, 0.5f}, Vec3{25.0f, 0.0f, 25.0f});
  const std::uint16_t floor = scene.addTile(8, 1, 8, 0, Tile::floorKind);
  const std::uint16_t unshadowed = scene.addTile(8, 1, 8, MapObjectCore::noShadowFlag, Tile::floorKind);
  const std::uint16_t slab = scene.addTile(64, 4, 64);
  scene.place(slab, 60, 40, 60);
  MapObject& shaded = scene.place(floor, 100, 0, 100);
  MapObject& clear = scene.place(unshadowed, 100, 0, 108);
  ViewEntity& entity = scene.addEntity(102, 1, 102);
  scene.prepare();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(scene.recordOf(shaded)->shadowed[i], 1);
    EXPECT_EQ(cornerBytes(*scene.recordOf(shaded), i), "3f3f3f");
    EXPECT_EQ(cornerBytes(*scene.recordOf(clear), i), "bfbfbf");
    EXPECT_EQ(cornerBytes(*scene.recordOf(entity), i), "bfbfbf");
  }
  // Sampled once: the shadows stay as they were with the slab gone from
  // the sun's path, until the record is made anew.
  EXPECT_EQ(scene.recordOf(shaded)->shadowsSampled, 1);

  // Without dynamic shadows the sun reaches everything.
  options.render.dynamicShadow = false;
  scene.prepare(1);
  EXPECT_EQ(cornerBytes(*scene.recordOf(shaded), 0), "bfbfbf");
}

TEST(MapLighting, PastTheLimitsAFlaggedCornerFadesOverTwelveUnits) {
  LitScene scene(ColorVector{0.5f, 0.5f, 0.5f}, ColorVector{0.5f, 0.5f, 0.5f}, Vec3{45.0f, 0.0f, 50.0f});
  scene.map.limits = MapManager::Limits{50.0f, 0.0f, 100.0f, 100.0f};
  struct Case {
    float x;
    std::uint16_t flags;
    const char* bytes;
  };
  const Case cases[] = {
      {37.0f, MapObjectCore::outsideLimitsFlag, "000000"},  // 13 units west
      {44.0f, MapObjectCore::outsideLimitsFlag, "7f7f7f"},  // 6 units west
      {50.0f, MapObjectCore::outsideLimitsFlag, "ffffff"},  // on the edge
      {37.0f, 0, "ffffff"},                                 // not flagged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    ViewEntity& entity = scene.addEntity(static_cast<std::int32_t>(c.x * 4.0f), 0, 200);
    entity.flags = c.flags;
    scene.prepare();
    EXPECT_EQ(cornerBytes(*scene.recordOf(entity), 0), c.bytes);
  }
}

TEST(MapLighting, TheTintSwitchHalvesRedAndBlueOfFlaggedObjects) {
  LitScene scene(ColorVector{0.4f, 0.4f, 0.4f}, ColorVector{0.4f, 0.4f, 0.4f}, Vec3{25.0f, 0.0f, 25.0f});
  ViewEntity& flagged = scene.addEntity(100, 0, 100);
  flagged.flags = MapObjectCore::tintedFlag;
  ViewEntity& plain = scene.addEntity(110, 0, 100);
  scene.prepare();
  EXPECT_EQ(cornerBytes(*scene.recordOf(flagged), 0), "cccccc");
  scene.map.tint = 1;
  scene.prepare(1);
  EXPECT_EQ(cornerBytes(*scene.recordOf(flagged), 0), "66cc66");
  EXPECT_EQ(cornerBytes(*scene.recordOf(plain), 0), "cccccc");
}

TEST(MapLighting, CornerPointsFollowTheTilesShape) {
  ViewScene scene;
  scene.map.projection.setCentre(Vec3{25.0f, 0.0f, 25.0f});
  const std::uint16_t wallAlongZ = scene.addTile(2, 16, 16);
  const std::uint16_t wallAlongX = scene.addTile(16, 16, 2);
  const std::uint16_t post = scene.addTile(2, 16, 2);
  const std::uint16_t floor = scene.addTile(8, 1, 8);
  MapObject& z = scene.place(wallAlongZ, 100, 0, 100);
  MapObject& x = scene.place(wallAlongX, 120, 0, 100);
  MapObject& p = scene.place(post, 100, 0, 120);
  MapObject& f = scene.place(floor, 120, 0, 120);
  scene.prepare();
  const ObjectDrawRecord& rz = *scene.recordOf(z);
  for (const Vec3& corner : rz.corners) EXPECT_EQ(corner.x, 25.0f);
  EXPECT_EQ(rz.corners[0].z, 29.0f);
  EXPECT_EQ(rz.corners[1].z, 25.0f);
  EXPECT_EQ(rz.corners[0].y, 4.0f);
  EXPECT_EQ(rz.corners[2].y, 0.0f);
  EXPECT_EQ(rz.topFace, 0);
  const ObjectDrawRecord& rx = *scene.recordOf(x);
  for (const Vec3& corner : rx.corners) EXPECT_EQ(corner.z, 25.0f);
  EXPECT_EQ(rx.corners[1].x, 34.0f);
  const ObjectDrawRecord& rp = *scene.recordOf(p);
  for (const Vec3& corner : rp.corners) {
    EXPECT_EQ(corner.x, 25.0f);
    EXPECT_EQ(corner.z, 30.0f);
  }
  const ObjectDrawRecord& rf = *scene.recordOf(f);
  EXPECT_EQ(rf.topFace, 1);
  for (const Vec3& corner : rf.corners) EXPECT_EQ(corner.y, 0.25f);
  EXPECT_EQ(rf.corners[0].x, 32.0f);
  EXPECT_EQ(rf.corners[0].z, 32.0f);
  EXPECT_EQ(rf.corners[2].x, 30.0f);
  EXPECT_EQ(rf.corners[2].z, 30.0f);
}

TEST(MapLighting, LightsAddTheirColourWithinTheirRange) {
  LitScene scene(ColorVector{0.0f, 0.0f, 0.0f}, ColorVector{0.0f, 0.0f, 0.0f}, Vec3{25.0f, 0.0f, 25.0f});
  TestLight light;
  light.position = Vec3{25.0f, 0.0f, 25.0f};
  light.colour = ColorVector{0.8f, 0.4f, 0.2f};
  light.rangeSquared = 16.0f;
  scene.world.lights = {&light};
  ViewEntity& under = scene.addEntity(100, 0, 100);   // at the light
  ViewEntity& near = scene.addEntity(108, 0, 100);    // 2 units off: d² 4
  ViewEntity& beyond = scene.addEntity(120, 0, 100);  // 5 units off: d² 25
  scene.prepare();
  EXPECT_EQ(cornerBytes(*scene.recordOf(under), 0), "cc6633");
  // 1 - 4/16 of the colour.
  EXPECT_EQ(cornerBytes(*scene.recordOf(near), 0), "994c26");
  EXPECT_EQ(cornerBytes(*scene.recordOf(beyond), 0), "000000");
}

TEST(MapLighting, TintWeightsCombineAsIndependentChances) {
  ViewScene scene;
  scene.map.projection.setCentre(Vec3{25.0f, 0.0f, 25.0f});
  TestLight red, blue, far;
  red.colour = ColorVector{1.0f, 0.0f, 0.0f};
  blue.colour = ColorVector{0.0f, 0.0f, 1.0f};
  red.weight = 0.5f;
  blue.weight = 0.25f;
  far.weight = 1.0f;
  red.position = blue.position = Vec3{25.0f, 0.0f, 25.0f};
  far.position = Vec3{80.0f, 0.0f, 80.0f};
  scene.world.fogLights = {&red, &blue, &far};
  ViewEntity& entity = scene.addEntity(100, 0, 100);
  scene.prepare();
  const ObjectDrawRecord& r = *scene.recordOf(entity);
  // A = 0.5, then 0.5 + 0.25 - 0.125; S = (0.5 red + 0.25 blue) / 0.75.
  EXPECT_FLOAT_EQ(r.tintStrength, 0.625f);
  EXPECT_FLOAT_EQ(r.tintColour.r, 0.5f / 0.75f);
  EXPECT_FLOAT_EQ(r.tintColour.g, 0.0f);
  EXPECT_FLOAT_EQ(r.tintColour.b, 0.25f / 0.75f);
}

TEST(MapLighting, AFogLightOfNoNumberLeavesTheTintAloneAndTheViewClean) {
  // A fog light whose weight or colour is no number (or endless) adds no
  // tint; the tint it would poison would differ from itself every frame
  // and the object be drawn again every frame. A weight above 1 (a fog
  // alpha set too high) counts as 1: the strength stays within 0..1.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    ColorVector colour;
    float weight;
  };
  const Case cases[] = {{ColorVector{1.0f, 0.0f, 0.0f}, nan},
                        {ColorVector{nan, 0.0f, 0.0f}, 0.5f},
                        {ColorVector{1.0f, 0.0f, 0.0f}, inf},
                        {ColorVector{inf, 0.0f, 0.0f}, 0.5f},
                        {ColorVector{1.0f, 0.0f, 0.0f}, 10.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weight);
    ViewScene scene;
    scene.map.projection.setCentre(Vec3{25.0f, 0.0f, 25.0f});
    TestLight good, bad;
    good.colour = ColorVector{0.0f, 0.0f, 1.0f};
    good.weight = 0.25f;
    bad.colour = c.colour;
    bad.weight = c.weight;
    good.position = bad.position = Vec3{25.0f, 0.0f, 25.0f};
    scene.world.fogLights = {&bad, &good};
    ViewEntity& entity = scene.addEntity(100, 0, 100);
    scene.frame();
    const ObjectDrawRecord& r = *scene.recordOf(entity);
    EXPECT_TRUE(std::isfinite(r.tintStrength));
    EXPECT_TRUE(std::isfinite(r.tintColour.r) && std::isfinite(r.tintColour.g) &&
                std::isfinite(r.tintColour.b));
    EXPECT_GE(r.tintStrength, 0.0f);
    EXPECT_LE(r.tintStrength, 1.0f);
    scene.map.dirtyRects.clear();
    scene.frame();
    EXPECT_TRUE(scene.map.dirtyRects.empty());
  }
}

TEST(MapLighting, ObjectsAreRelitOnlyWhenSomethingChanged) {
  LitScene scene(ColorVector{0.5f, 0.5f, 0.5f}, ColorVector{0.2f, 0.2f, 0.2f}, Vec3{25.0f, 0.0f, 25.0f});
  const std::uint16_t floor = scene.addTile(8, 1, 8);
  MapObject& placement = scene.place(floor, 100, 0, 100);
  ViewEntity& entity = scene.addEntity(120, 0, 100);
  scene.frame(0);
  EXPECT_FALSE(scene.map.dirtyRects.empty());
  EXPECT_EQ(cornerBytes(*scene.recordOf(placement), 0), "b2b2b2");

  // A new tick relights, but the same colours leave nothing dirty.
  scene.map.dirtyRects.clear();
  scene.frame(1);
  EXPECT_TRUE(scene.map.dirtyRects.empty());

  // The same light0 again relights nothing.
  scene.map.setLight0(ColorVector{0.5f, 0.5f, 0.5f});
  EXPECT_EQ(scene.map.renderState->relightAll, 0);
  scene.frame(1);
  EXPECT_TRUE(scene.map.dirtyRects.empty());

  // Another light0 relights every visible object in the next frame.
  scene.map.setLight0(ColorVector{0.1f, 0.1f, 0.1f});
  EXPECT_EQ(scene.map.renderState->relightAll, 1);
  scene.frame(1);
  EXPECT_EQ(scene.map.renderState->relightAll, 0);
  EXPECT_EQ(cornerBytes(*scene.recordOf(placement), 0), "4c4c4c");
  EXPECT_EQ(cornerBytes(*scene.recordOf(entity), 0), "4c4c4c");
  const Rect& r = scene.recordOf(placement)->screenRect;
  EXPECT_TRUE(
      scene.map.dirtyRects.intersects(Rect(r.left + 400, r.top + 300, r.right + 400, r.bottom + 300)));
}

TEST(MapLighting, AnObjectShownAgainTakesTheLightOfNow) {
  // Not drawn while everything in view was relit, an object shown again in
  // a frame that relights nothing (no tick: a paused game) is lit then.
  constexpr std::uint16_t roofGroup = 1;
  LitScene scene(ColorVector{0.5f, 0.5f, 0.5f}, ColorVector{0.2f, 0.2f, 0.2f}, Vec3{25.0f, 0.0f, 25.0f});
  scene.map.groups.resize(2);
  scene.map.groupValues.assign(2, 1);
  MapObject& roof = scene.place(scene.addTile(8, 1, 8), 100, 20, 100);
  roof.groupA = roofGroup;
  ViewEntity& entity = scene.addEntity(120, 0, 100);
  scene.frame(1, localPlayer);
  ASSERT_EQ(cornerBytes(*scene.recordOf(roof), 0), "b2b2b2");
  ASSERT_EQ(cornerBytes(*scene.recordOf(entity), 0), "b2b2b2");

  // The roof pops and the entity leaves sight (it fades out, then goes).
  scene.map.setGroupState(roofGroup, 1, true, true);
  scene.world.sight[&entity] = 0;
  for (int frame = 0; frame < 100; ++frame) scene.frame(1, localPlayer);
  ASSERT_NE(scene.recordOf(roof)->culled, 0);
  ASSERT_NE(scene.recordOf(entity)->culled, 0);
  // Night falls meanwhile: 0.2 of sun and 0.0, 0.0, 0.1 of ambient.
  scene.map.setLight0(ColorVector{0.0f, 0.0f, 0.1f});
  scene.frame(1, localPlayer);

  // The roof is back once its hold is over, the entity back in sight.
  scene.world.sight[&entity] = 1;
  for (int frame = 0; frame < 200; ++frame) scene.frame(1, localPlayer);
  ASSERT_EQ(scene.recordOf(roof)->culled, 0);
  ASSERT_EQ(scene.recordOf(entity)->culled, 0);
  EXPECT_EQ(cornerBytes(*scene.recordOf(roof), 0), "33334c");
  EXPECT_EQ(cornerBytes(*scene.recordOf(entity), 0), "33334c");
}

}  // namespace
