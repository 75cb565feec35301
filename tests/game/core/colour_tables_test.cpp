// The tint tables: the record a constructor makes (components modulo 256
// over 255, per cents over 100, desaturation and blend swapped), entries by
// number modulo each table, and tables complete at compile time.

#include "game/core/colour_tables.h"

#include <gtest/gtest.h>

namespace {

// The tables are constants: a tint can be made where no code runs.
constexpr ColourTint compileTime(255, 0, 0, 50, 75);
static_assert(compileTime.color.r == 1.0f && compileTime.blend == 0.75f && compileTime.desaturation == 0.5f);

TEST(ColourTables, TheRecordOfATint) {
  const ColourTint t(255, 0, 0, 50, 75);
  EXPECT_EQ(t.color, (ColorVector{1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(t.blend, 0.75f);
  EXPECT_EQ(t.desaturation, 0.5f);

  // Components modulo 256.
  const ColourTint wrapped(511, 256, 255 + 256 * 3, 100, 0);
  EXPECT_EQ(wrapped.color, (ColorVector{1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(wrapped.blend, 0.0f);
  EXPECT_EQ(wrapped.desaturation, 1.0f);
  EXPECT_EQ(ColourTint(-1, 128, 0, 0, 0).color.r, 1.0f);

  // Single precision: byte / 255 as the float product the colour class
  // uses for bytes.
  const ColourTint mid(135, 90, 45, 25, 50);
  EXPECT_EQ(mid.color.r, 135.0f * (1.0f / 255.0f));
  EXPECT_EQ(mid.color.g, 90.0f * (1.0f / 255.0f));
  EXPECT_EQ(mid.color.b, 45.0f * (1.0f / 255.0f));
  EXPECT_EQ(mid.desaturation, 25.0f * 0.01f);

  // A tint is the ColorRemap a sprite layer takes, copied whole.
  ColorRemap layer;
  layer = playerColour(3);
  EXPECT_EQ(layer, (ColorRemap{ColorVector{0.0f, 1.0f, 0.0f}, 0.75f, 0.5f}));
}

TEST(ColourTables, EntriesByNumberModuloTheTable) {
  EXPECT_EQ(playerColours.size(), 16u);
  EXPECT_EQ(skinColours.size(), 8u);
  EXPECT_EQ(hairColours.size(), 9u);
  EXPECT_EQ(teamColours.size(), 8u);

  EXPECT_EQ(&playerColour(17), &playerColours[1]);
  EXPECT_EQ(&playerColour(-1), &playerColours[15]);
  EXPECT_EQ(&hairColour(9), &hairColours[0]);
  EXPECT_EQ(&hairColour(-1), &hairColours[8]);
  EXPECT_EQ(&skinColour(8), &skinColours[0]);
  EXPECT_EQ(&teamColour(13), &teamColours[5]);

  // A few rows as their tables give them.
  EXPECT_EQ(playerColours[1], (ColorRemap{ColorVector{1.0f, 135.0f * (1.0f / 255.0f), 0.0f}, 1.0f, 0.5f}));
  EXPECT_EQ(playerColours[8], (ColorRemap{ColorVector::white, 0.75f, 1.0f}));
  EXPECT_EQ(hairColours[7], (ColorRemap{ColorVector::black, 1.0f, 1.0f}));
  EXPECT_EQ(teamColours[4], (ColorRemap{ColorVector{0.0f, 160.0f * (1.0f / 255.0f), 1.0f}, 0.25f, 0.5f}));
  EXPECT_EQ(skinColours[7], (ColorRemap{ColorVector::white, 1.0f, 1.0f}));
}

}  // namespace
