#pragma once
// The game's tint colours: the sixteen player colours that mark whose a
// character is (the squad tint, the set-up screen's swatches, chat lines,
// the score lists) and the skin, hair and team colours the segment colour
// picker offers. Each entry is a tint as the palette colouriser takes it
// (a colour and two amounts, the ColorRemap of a sprite layer), so a
// character's tint is a plain copy of its entry. The tables are constants,
// complete before any code runs.

#include <array>
#include <cstdint>

#include "game/entity/estream_values.h"

struct ColourTint : ColorRemap {
  // Colour components are bytes (taken modulo 256) scaled by 1/255, the
  // two amounts per cent scaled by 0.01, all in single precision. The
  // desaturation comes before the blend here, but after it in the record.
  constexpr ColourTint(std::int32_t red, std::int32_t green, std::int32_t blue,
                       std::int32_t desaturationPercent, std::int32_t blendPercent)
      : ColorRemap{ColorVector{component(red), component(green), component(blue)}, percent(blendPercent),
                   percent(desaturationPercent)} {}

 private:
  static constexpr float component(std::int32_t byte) {
    return static_cast<float>(byte & 0xFF) * (1.0f / 255.0f);
  }
  static constexpr float percent(std::int32_t value) { return static_cast<float>(value) * 0.01f; }
};

extern const std::array<ColourTint, 16> playerColours;
extern const std::array<ColourTint, 8> skinColours;
extern const std::array<ColourTint, 9> hairColours;
extern const std::array<ColourTint, 8> teamColours;

// An entry by any number, taken modulo the table's size (a player's colour
// number by its low four bits).
const ColourTint& playerColour(std::int32_t number);
const ColourTint& skinColour(std::int32_t number);
const ColourTint& hairColour(std::int32_t number);
const ColourTint& teamColour(std::int32_t number);
