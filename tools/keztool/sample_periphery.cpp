#include "tools/keztool/sample_periphery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/image/image32.h"
#include "engine/sprite/sprite.h"
#include "game/entity/unusable/ambient.h"
#include "game/entity/unusable/effect_spawn.h"
#include "game/entity/unusable/scenary.h"
#include "game/world/world.h"
#include "tools/keztool/sample_paint.h"
#include "tools/keztool/sample_sounds.h"
#include "tools/keztool/sample_sprite_parts.h"

namespace {

constexpr const char* sparksSprite = "sprites/fx/sparks.spr";
constexpr const char* leafSprite = "sprites/scenery/leaf.spr";
constexpr const char* windmillSprite = "sprites/scenery/windmill.spr";
constexpr const char* windSound = "sound/ambient/wind.wav";
constexpr const char* birdSound = "sound/ambient/bird.wav";
constexpr const char* sparksSound = "sound/sparks.wav";
// A short warm light of the weapon light table's files.
constexpr const char* sparksLight = "entities/lights/weapons/SingleMuzzleSmall.ent";

constexpr std::int16_t decorSoundCode = -44;
constexpr std::int16_t decorLoop = -4;

// A one-layer animation of steps frames, one direction, each painted by
// paint(step) into a width x height picture.
SpriteAnimation* decorAnimation(const char* name, int steps, std::int32_t width, std::int32_t height,
                                const std::function<void(Image32*, int)>& paint) {
  const LayerDesign layer{Point(0, 0), [&](int step, int) {
                            Image32* picture = blankPicture(width, height);
                            paint(picture, step);
                            return picture;
                          }};
  return paintAnimation(name, steps, 1, Point(width, height), {layer});
}

void decorDot(Image32* picture, std::int32_t x, std::int32_t y, std::int32_t r, Color32 colour) {
  for (std::int32_t dy = -r; dy <= r; ++dy)
    for (std::int32_t dx = -r; dx <= r; ++dx)
      if (dx * dx + dy * dy <= r * r && x + dx >= 0 && y + dy >= 0 && x + dx < picture->width() &&
          y + dy < picture->height())
        picture->setPixel(Point(x + dx, y + dy), colour);
}

// Sparks: a burst that widens over four frames, crackling at its start.
SampleFile sparksFile() {
  SpriteAnimation* burst = decorAnimation("sparks", 4, 24, 24, [](Image32* p, int step) {
    const double reach = 3.0 + 3.0 * step;
    for (int k = 0; k < 8; ++k) {
      const double a = k * 0.785398 + step * 0.3;
      decorDot(p, 12 + static_cast<std::int32_t>(std::lround(reach * std::cos(a))),
               12 + static_cast<std::int32_t>(std::lround(reach * std::sin(a))), step < 2 ? 1 : 0,
               Color32::rgb(255, static_cast<std::uint8_t>(230 - 40 * step), 80));
    }
  });
  return spriteFile(sparksSprite, 1, 1, 1, Point(12, 20), {burst},
                    {record("default", 0, {decorSoundCode, 0, 1, 2, 3})});
}

// A leaf: a small brown blade that flutters over three frames, a quarter of
// a world unit a frame.
SampleFile leafFile() {
  SpriteAnimation* flutter = decorAnimation("leaf", 3, 8, 8, [](Image32* p, int step) {
    for (int i = 0; i < 5; ++i)
      decorDot(p, 2 + i, 4 + (i + step) % 3 - 1, 0,
               Color32::rgb(160, static_cast<std::uint8_t>(100 + 20 * step), 40));
  });
  return spriteFile(leafSprite, 1, 1, 1, Point(4, 8), {flutter},
                    {record("default", 0, {0, 1, 2, 1, decorLoop}, 0.25f)});
}

// A windmill: a post with four sails turning over four frames.
SampleFile windmillFile() {
  SpriteAnimation* turning = decorAnimation("windmill", 4, 32, 48, [](Image32* p, int step) {
    for (std::int32_t y = 16; y < 48; ++y)
      for (std::int32_t x = 15; x < 18; ++x) p->setPixel(Point(x, y), Color32::rgb(120, 90, 60));
    for (int sail = 0; sail < 4; ++sail) {
      const double a = sail * 1.570796 + step * 0.392699;
      for (int r = 2; r < 14; ++r)
        decorDot(p, 16 + static_cast<std::int32_t>(std::lround(r * std::cos(a))),
                 14 + static_cast<std::int32_t>(std::lround(r * std::sin(a))), 1,
                 Color32::rgb(230, 225, 210));
    }
  });
  return spriteFile(windmillSprite, 2, 12, 2, Point(16, 46), {turning},
                    {record("default", 0, {0, 1, 2, 3, decorLoop})});
}

// Sounds of noise and sweeps: the generator is the engine's, so the files
// are the same in every run.
std::string decorPcm(int milliseconds, const std::function<double(int, double)>& sample) {
  std::string pcm;
  const int count = sampleSoundRate * milliseconds / 1000;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / sampleSoundRate;
    double level = sample(i, t);
    // Soft ends, so that a loop does not click.
    const int fade = sampleSoundRate / 50;
    if (i < fade) level *= static_cast<double>(i) / fade;
    if (count - i < fade) level *= static_cast<double>(count - i) / fade;
    const auto value = static_cast<std::int16_t>(std::lround(32767.0 * std::clamp(level, -1.0, 1.0)));
    pcm.push_back(static_cast<char>(static_cast<std::uint16_t>(value) & 0xFF));
    pcm.push_back(static_cast<char>((static_cast<std::uint16_t>(value) >> 8) & 0xFF));
  }
  return pcm;
}

std::vector<SampleFile> decorSounds() {
  std::uint32_t seed = 4242;
  const auto noise = [&seed] {
    seed = seed * 214013u + 2531011u;
    return static_cast<double>((seed >> 16) & 0x7fff) / 16384.0 - 1.0;
  };
  double low = 0.0;
  const std::string wind = decorPcm(2000, [&](int, double t) {
    // Noise through a slow low-pass, swelling and falling.
    low += 0.02 * (noise() - low);
    return low * (0.5 + 0.3 * std::sin(2.0 * 3.14159265 * 0.5 * t)) * 3.0;
  });
  const std::string bird = decorPcm(300, [](int, double t) {
    const double f = 2200.0 + 1400.0 * std::sin(2.0 * 3.14159265 * 9.0 * t);
    return 0.3 * std::sin(2.0 * 3.14159265 * f * t);
  });
  const std::string sparks =
      decorPcm(250, [&](int i, double) { return (i / 400) % 3 == 0 ? 0.5 * noise() : 0.0; });
  return {{windSound, sampleMonoWav(wind)},
          {birdSound, sampleMonoWav(bird)},
          {sparksSound, sampleMonoWav(sparks)}};
}

}  // namespace

std::vector<SampleFile> samplePeripheryFiles() {
  std::vector<SampleFile> files = decorSounds();
  files.push_back(sparksFile());
  files.push_back(leafFile());
  files.push_back(windmillFile());
  return files;
}

void placeSamplePeriphery(World&) {
  // The wind over the well in the yard, heard from 12 units, full within 2.
  auto* wind = static_cast<Ambient*>(Ambient::classType.create(true));
  wind->internalName = "Yard Wind";
  wind->soundFile = windSound;
  wind->minRadius = 2.0f;
  wind->maxRadius = 12.0f;
  wind->position = Vec3{78.0f, 0.25f, 72.0f};
  wind->updateMapPosition();

  auto* bird = static_cast<AmbientFX*>(AmbientFX::classType.create(true));
  bird->soundToPlay = birdSound;
  bird->minimumTime = 8;
  bird->maximumTime = 20;
  bird->position = Vec3{50.0f, 2.0f, 80.0f};
  bird->updateMapPosition();

  // Sparks by the door switch, which works everything tagged as its door.
  auto* sparks = static_cast<EffectSpawn*>(EffectSpawn::classType.create(true));
  sparks->displayName = "Switch Sparks";
  sparks->tagName = "sample_door";
  sparks->spriteToUse = sparksSprite;
  sparks->lightToAttach = sparksLight;
  sparks->wavToPlay = sparksSound;
  sparks->randomDelay = 1;
  sparks->position = Vec3{67.0f, 1.0f, 60.5f};
  sparks->updateMapPosition();

  // Leaves blown in from the west edge of the yard, at most eight at once.
  auto* leaves = static_cast<ScenarySpawn*>(ScenarySpawn::classType.create(true));
  leaves->spriteToSpawn = leafSprite;
  leaves->frequency = 3.0f;
  leaves->maximumToSpawn = 8;
  leaves->speed = 1.0f;
  leaves->position = Vec3{40.0f, 0.5f, 40.0f};
  leaves->updateMapPosition();

  auto* windmill = static_cast<Scenary*>(Scenary::classType.create(true));
  windmill->displayName = "Windmill";
  windmill->setSprite(windmillSprite);
  windmill->position = Vec3{100.0f, 0.25f, 70.0f};
  windmill->updateMapPosition();
}
