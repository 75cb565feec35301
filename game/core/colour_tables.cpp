// The four tint tables, as (red, green, blue, desaturation %, blend %).

#include "game/core/colour_tables.h"

namespace {

// Any number lands on an entry, negative ones included, so callers need no range check. The
// modulus is the table's own size: 8 picks the ninth hair colour but wraps to the first skin
// colour.
template <std::size_t N>
const ColourTint& entry(const std::array<ColourTint, N>& table, std::int32_t number) {
  // The size is made signed first: with the unsigned N, a negative number would turn into a huge
  // unsigned one before the remainder is taken.
  const std::int32_t size = static_cast<std::int32_t>(N);
  // The remainder keeps the sign of number, hence the second round: of 16 entries, -1 gives -1,
  // then 15; 17 gives 1, then 17, then 1.
  return table[static_cast<std::size_t>(((number % size) + size) % size)];
}

}  // namespace

// constinit makes an initialiser that needs code at start-up a compile error.
constinit const std::array<ColourTint, 16> playerColours = {{
    {255, 0, 0, 50, 75},
    {255, 135, 0, 50, 100},
    {255, 255, 45, 50, 75},
    {0, 255, 0, 50, 75},
    {0, 255, 255, 50, 50},
    {0, 0, 255, 50, 75},
    {135, 90, 255, 50, 75},
    {255, 160, 175, 50, 100},
    {255, 255, 255, 100, 75},
    {128, 67, 0, 50, 100},
    {90, 90, 90, 100, 75},
    {0, 65, 0, 50, 75},
    {0, 65, 128, 50, 75},
    {255, 128, 120, 100, 75},
    {62, 0, 128, 50, 75},
    {128, 0, 62, 50, 100},
}};

constinit const std::array<ColourTint, 8> skinColours = {{
    {255, 200, 120, 50, 75},
    {200, 150, 90, 50, 75},
    {125, 80, 20, 50, 75},
    {50, 30, 10, 50, 75},
    {255, 255, 125, 50, 75},
    {255, 130, 130, 50, 75},
    {160, 255, 130, 50, 75},
    {255, 255, 255, 100, 100},
}};

constinit const std::array<ColourTint, 9> hairColours = {{
    {255, 240, 20, 50, 75},
    {220, 200, 100, 50, 75},
    {150, 110, 50, 50, 75},
    {100, 80, 35, 50, 75},
    {255, 70, 35, 50, 75},
    {255, 145, 20, 50, 75},
    {45, 35, 15, 50, 75},
    {0, 0, 0, 100, 100},
    {255, 255, 255, 100, 100},
}};

constinit const std::array<ColourTint, 8> teamColours = {{
    {255, 255, 0, 50, 50},
    {15, 150, 0, 50, 50},
    {0, 35, 140, 50, 50},
    {220, 130, 0, 50, 75},
    {0, 160, 255, 50, 25},
    {150, 0, 0, 50, 50},
    {200, 120, 255, 50, 50},
    {0, 0, 0, 50, 50},
}};

const ColourTint& playerColour(std::int32_t number) { return entry(playerColours, number); }
const ColourTint& skinColour(std::int32_t number) { return entry(skinColours, number); }
const ColourTint& hairColour(std::int32_t number) { return entry(hairColours, number); }
const ColourTint& teamColour(std::int32_t number) { return entry(teamColours, number); }
