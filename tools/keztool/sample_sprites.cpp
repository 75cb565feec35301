#include "tools/keztool/sample_sprites.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/image/image32.h"
#include "engine/sprite/sprite.h"
#include "tools/keztool/sample_paint.h"
#include "tools/keztool/sample_sprite_parts.h"

namespace {

constexpr double pi = 3.14159265358979323846;

void fillEllipse(Image32* picture, double cx, double cy, double rx, double ry, Color32 colour) {
  for (std::int32_t y = 0; y < picture->height(); ++y)
    for (std::int32_t x = 0; x < picture->width(); ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy <= 1.0) picture->setPixel(Point(x, y), colour);
    }
}

void fillRect(Image32* picture, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
              Color32 colour) {
  for (std::int32_t y = std::max(0, y0); y < std::min(picture->height(), y1); ++y)
    for (std::int32_t x = std::max(0, x0); x < std::min(picture->width(), x1); ++x)
      picture->setPixel(Point(x, y), colour);
}

}  // namespace

SampleFile sampleBeaconSprite() {
  // The frame is 40 × 80 with the foot at (20, 72); the box's min corner
  // projects 12 pixels below the foot, so the origin is (20, 84).
  const std::vector<LayerDesign> layers = {
      // A soft ground shadow: black, its alpha falling off to the rim.
      {Point(0, 64),
       [](int, int) {
         Image32* shadow = blankPicture(40, 16);
         for (int y = 0; y < 16; ++y)
           for (int x = 0; x < 40; ++x) {
             const double dx = (x - 19.5) / 20.0, dy = (y - 7.5) / 8.0;
             const double d = dx * dx + dy * dy;
             if (d < 1.0)
               shadow->setPixel(Point(x, y),
                                Color32::rgb(0, 0, 0, static_cast<std::uint8_t>(60 + 100 * (1.0 - d))));
           }
         return shadow;
       }},
      // A stone post lit from the left, with a darker cap.
      {Point(12, 16),
       [](int, int) {
         Image32* post = blankPicture(16, 56);
         for (int y = 0; y < 56; ++y)
           for (int x = 0; x < 16; ++x)
             post->setPixel(Point(x, y),
                            shadedColour(Color32::rgb(150, 140, 125),
                                         40 - x * 5 + (y < 6 ? -30 : 0) + ((y % 12) == 0 ? -25 : 0)));
         return post;
       }},
      // The light: a bright core fading out, translucent at its rim.
      {Point(8, 0),
       [](int, int) {
         Image32* light = blankPicture(24, 24);
         for (int y = 0; y < 24; ++y)
           for (int x = 0; x < 24; ++x) {
             const double d = std::sqrt((x - 11.5) * (x - 11.5) + (y - 11.5) * (y - 11.5)) / 12.0;
             if (d >= 1.0) continue;
             const int alpha = d < 0.45 ? 255 : static_cast<int>(255 * (1.0 - d) / 0.55);
             // Few colours: one palette serves the layer.
             const int band = static_cast<int>(d * 4);
             light->setPixel(Point(x, y), Color32::rgb(255, static_cast<std::uint8_t>(250 - 40 * band),
                                                       static_cast<std::uint8_t>(160 - 40 * band),
                                                       static_cast<std::uint8_t>(alpha)));
           }
         return light;
       }},
  };
  return spriteFile("sprites/beacon.spr", 4, 16, 4, Point(20, 84),
                    {paintAnimation("glow", 1, 1, Point(40, 80), layers)}, {record("default", 0, {0})});
}

SampleFile sampleCircleSprite() {
  // The ground marker under a selected character: a flat green ring, 32 ×
  // 16 with its middle at (16, 8), over a box of 4 × 1 × 4 cells.
  const std::vector<LayerDesign> layers = {
      {Point(0, 0),
       [](int, int) {
         Image32* ring = blankPicture(32, 16);
         for (int y = 0; y < 16; ++y)
           for (int x = 0; x < 32; ++x) {
             const double dx = (x - 15.5) / 16.0, dy = (y - 7.5) / 8.0;
             const double d = std::sqrt(dx * dx + dy * dy);
             if (d < 0.75 || d >= 1.0) continue;
             ring->setPixel(Point(x, y), Color32::rgb(90, 230, 110, 220));
           }
         return ring;
       }},
  };
  return spriteFile("sprites/misc/circle.spr", 4, 1, 4, Point(16, 12),
                    {paintAnimation("ring", 1, 1, Point(32, 16), layers)}, {record("default", 0, {0})});
}

SampleFile sampleBloodPoolSprite() {
  // A flat dark red pool, 32 x 16 with its middle at (16, 8), over a box of
  // 4 x 1 x 4 cells; its edge is a little ragged and a little lighter.
  const std::vector<LayerDesign> layers = {
      {Point(0, 0),
       [](int step, int) {
         // Frame n of 9 is the pool at (n + 1) / 9 of its size: a pool
         // shows a frame a think, shrinking to frame 1.
         const double size = (step + 1) / 9.0;
         Image32* pool = blankPicture(32, 16);
         for (int y = 0; y < 16; ++y)
           for (int x = 0; x < 32; ++x) {
             const double dx = (x - 15.5) / (15.0 * size), dy = (y - 7.5) / (7.0 * size);
             const double d = std::sqrt(dx * dx + dy * dy) + 0.08 * std::sin(x * 1.7 + y * 0.9);
             if (d >= 1.0) continue;
             const int red = d < 0.7 ? 110 : 140;
             pool->setPixel(Point(x, y), Color32::rgb(red, 10, 12, 230));
           }
         return pool;
       }},
  };
  return spriteFile("sprites/impactfx/Blood Pool.spr", 4, 1, 4, Point(16, 12),
                    {paintAnimation("pool", 9, 1, Point(32, 16), layers)},
                    {record("default", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8})});
}

namespace {

// How the character holds itself in one frame. Heights are pixels of the
// 32 x 84 frame whose foot is at (16, 80).
struct Pose {
  // How far the head and the upper body sink (crouching).
  int drop = 0;
  // The legs' swing while walking (+-3), and the chest's extra width while
  // breathing in.
  int swing = 0;
  int chest = 0;
  // Where the hands are: 0 at the sides, negative raised, positive low.
  int reach = 0;
  // Lying on the ground.
  bool lying = false;
};

constexpr double facingOf(int d) { return d * pi / 4.0; }

// What the character wears over its base layer: the tunic and the legs'
// colours, and whether shoulder pads and a belt show (armour).
struct Outfit {
  Color32 body;
  Color32 leftLeg;
  Color32 rightLeg;
  bool armoured = false;
};

const Outfit plainClothes{Color32::rgb(140, 100, 60), Color32::rgb(70, 60, 45), Color32::rgb(60, 52, 40),
                          false};
const Outfit leatherArmour{Color32::rgb(96, 58, 30), Color32::rgb(58, 38, 24), Color32::rgb(50, 33, 21),
                           true};

void paintBase(Image32* p, const Pose& pose, int d, const Outfit& outfit) {
  if (pose.lying) {
    fillRect(p, 4, 70, 20, 78, outfit.body);
    fillRect(p, 20, 71, 31, 77, outfit.leftLeg);
    return;
  }
  const int half = 4 + static_cast<int>(std::lround(3 * std::fabs(std::cos(facingOf(d))))) + pose.chest;
  const int hip = 50 + pose.drop;
  // Crouched, the knees spread instead of the legs standing tall.
  const int spread = pose.drop / 6;
  fillRect(p, 16 - half - spread, hip, 16 - 1, 80 - std::max(0, pose.swing), outfit.leftLeg);
  fillRect(p, 16 + 1, hip, 16 + half + spread, 80 - std::max(0, -pose.swing), outfit.rightLeg);
  fillRect(p, 16 - half - 1, 26 + pose.drop, 16 + half + 1, 52 + pose.drop, outfit.body);
  if (!outfit.armoured) return;
  // Padded shoulders wider than the body, and a belt.
  fillRect(p, 16 - half - 3, 25 + pose.drop, 16 + half + 3, 30 + pose.drop, Color32::rgb(120, 78, 42));
  fillRect(p, 16 - half - 1, 46 + pose.drop, 16 + half + 1, 49 + pose.drop, Color32::rgb(30, 22, 16));
}

void paintSkin(Image32* p, const Pose& pose, int d, const Outfit&) {
  if (pose.lying) {
    fillEllipse(p, 6, 72, 4, 4, Color32::rgb(200, 150, 110));
    fillRect(p, 8, 77, 18, 79, Color32::rgb(190, 140, 100));
    return;
  }
  fillEllipse(p, 16, 17 + pose.drop, 6, 7, Color32::rgb(200, 150, 110));
  const int reach = static_cast<int>(std::lround(4 * std::sin(facingOf(d))));
  const int arm = 28 + pose.drop + pose.reach;
  const int swing = pose.swing * 2 / 3;
  fillRect(p, 6 + reach, arm + swing, 9 + reach, arm + 20 + swing, Color32::rgb(190, 140, 100));
  fillRect(p, 23 + reach, arm - swing, 26 + reach, arm + 20 - swing, Color32::rgb(190, 140, 100));
  // The face turns with the facing: a darker mark for the eyes.
  const double a = facingOf(d);
  if (std::cos(a) > -0.5) {
    const int eyes = 15 + static_cast<int>(std::lround(4 * std::sin(a)));
    fillRect(p, eyes - 2, 15 + pose.drop, eyes + 3, 17 + pose.drop, Color32::rgb(60, 40, 30));
  }
}

void paintHair(Image32* p, const Pose& pose, int d, const Outfit&) {
  if (pose.lying) {
    fillEllipse(p, 4, 71, 3, 3, Color32::rgb(40, 28, 20));
    return;
  }
  fillEllipse(p, 16, 12 + pose.drop, 6, 4, Color32::rgb(40, 28, 20));
  const double a = facingOf(d);
  if (std::cos(a) < 0.5) fillEllipse(p, 16 - 3 * std::sin(a), 17 + pose.drop, 5, 6, Color32::rgb(40, 28, 20));
}

void paintSash(Image32* p, const Pose& pose, int d, const Outfit&) {
  if (pose.lying) {
    fillRect(p, 8, 72, 18, 74, Color32::rgb(200, 200, 200));
    return;
  }
  for (int i = 0; i < 24; ++i) {
    const int x = (d % 2 == 0) ? 9 + i * 14 / 24 : 23 - i * 14 / 24;
    fillRect(p, x, 27 + i + pose.drop, x + 3, 28 + i + pose.drop, Color32::rgb(200, 200, 200));
  }
}

// The character in one pose a step, in eight directions and four layers.
SpriteAnimation* paintPoses(const char* name, const std::vector<Pose>& poses, const Outfit& outfit) {
  using Painter = void (*)(Image32*, const Pose&, int, const Outfit&);
  const Painter painters[] = {paintBase, paintSkin, paintHair, paintSash};
  std::vector<LayerDesign> layers;
  for (Painter paint : painters)
    layers.push_back({Point(0, 0), [paint, poses, outfit](int step, int d) {
                        Image32* p = blankPicture(32, 84);
                        paint(p, poses[static_cast<std::size_t>(step)], d, outfit);
                        return p;
                      }});
  return paintAnimation(name, static_cast<int>(poses.size()), 8, Point(32, 84), layers);
}

// Sequence script commands (the entity's sequence player reads them).
constexpr std::int16_t soundLeft = -44;
constexpr std::int16_t soundRight = -41;
constexpr std::int16_t releaseZero = -42;
constexpr std::int16_t loop = -4;
constexpr std::int16_t delay = -3;

// The character's sprite in that outfit, saved at the path.
SampleFile characterSprite(const char* path, const Outfit& outfit);

}  // namespace

SampleFile sampleCharacterSprite() {
  return characterSprite("sprites/characters/TribalMale.spr", plainClothes);
}

SampleFile sampleLeatherCharacterSprite() {
  return characterSprite("sprites/characters/LeatherMale.spr", leatherArmour);
}

SampleFile sampleItemSprite(const char* path, Color32 colour, std::int32_t width, std::int32_t height) {
  // A box lying on the floor: its top lit, its front in the colour and its
  // side darker, over a box of 2 x 1 x 2 cells with its foot at the
  // middle of the frame's bottom edge.
  const std::vector<LayerDesign> layers = {
      {Point(0, 0),
       [colour, width, height](int, int) {
         Image32* box = blankPicture(width, height);
         const std::int32_t top = height / 3;
         fillRect(box, 0, 0, width, top, shadedColour(colour, 40));
         fillRect(box, 0, top, width * 2 / 3, height, colour);
         fillRect(box, width * 2 / 3, top, width, height, shadedColour(colour, -40));
         return box;
       }},
  };
  return spriteFile(path, 2, 1, 2, Point(width / 2, height + 2),
                    {paintAnimation("item", 1, 1, Point(width, height), layers)},
                    {record("default", 0, {0})});
}

// ---- The world objects' sprites: breakables, death traps.

SampleFile sampleObjectSprite(
    const char* path, Color32 colour, std::uint8_t sx, std::uint8_t sy, std::uint8_t sz, std::int32_t width,
    std::int32_t height, const std::vector<std::pair<const char*, std::vector<std::int16_t>>>& sequences) {
  // Step 0 the object lit, step 1 the same dark (switched off), step 2 its
  // wreck: a low dark slab along the bottom of the frame.
  const std::vector<LayerDesign> layers = {
      {Point(0, 0),
       [colour, width, height](int step, int) {
         Image32* box = blankPicture(width, height);
         if (step == 2) {
           fillRect(box, 0, height * 3 / 4, width, height, shadedColour(colour, -70));
           return box;
         }
         const Color32 face = step == 1 ? shadedColour(colour, -50) : colour;
         const std::int32_t top = height / 4;
         fillRect(box, 0, 0, width, top, shadedColour(face, 40));
         fillRect(box, 0, top, width * 2 / 3, height, face);
         fillRect(box, width * 2 / 3, top, width, height, shadedColour(face, -40));
         return box;
       }},
  };
  std::vector<AnimationInfo> records;
  for (const auto& [name, steps] : sequences) records.push_back(record(name, 0, steps));
  return spriteFile(path, sx, sy, sz, Point(width / 2, height + 2),
                    {paintAnimation("object", 3, 1, Point(width, height), layers)}, std::move(records));
}

namespace {

SampleFile characterSprite(const char* path, const Outfit& outfit) {
  // The frame is 32 x 84 with the foot at (16, 80): origin (16, 92). The
  // direction d faces d x 45 degrees round from +z; the face, the arms and
  // the sash follow it.
  enum Animation : std::uint16_t { stand, walk, breathe, crouch, prone, reach, fidget };
  const Pose upright;
  const Pose crouched{18, 0, 0, 0, false};
  const Pose lying{0, 0, 0, 0, true};
  std::vector<SpriteAnimation*> animations = {
      paintPoses("stand", {upright}, outfit),
      // Walking swings the legs over four steps.
      paintPoses("walk", {upright, Pose{0, 3, 0, 0, false}, upright, Pose{0, -3, 0, 0, false}}, outfit),
      paintPoses("breathe", {upright, Pose{0, 0, 1, 0, false}}, outfit),
      paintPoses("crouch", {crouched}, outfit),
      paintPoses("prone", {lying}, outfit),
      // The hands up, then down at the ground.
      paintPoses("reach", {Pose{0, 0, 0, -14, false}, Pose{0, 0, 0, 14, false}}, outfit),
      // The weight shifts from one foot to the other.
      paintPoses("fidget", {upright, Pose{0, 2, 0, 2, false}, upright, Pose{0, -2, 0, 2, false}}, outfit),
  };
  // The names the actor plays: its posture, then its action. A posture
  // change plays the old posture then the new one (StandCrouch).
  std::vector<AnimationInfo> records = {
      record("default", stand, {0}),
      record("Stand", fidget, {delay, 220, 0, 1, 2, 3, 0}),
      record("Walk", walk, {0, 1, 2, 3, loop}, 0.25f),
      // The more action points, the slower the breath.
      record("StandBreathe", breathe, {delay, 420, 0, 1, 1, 0}),
      record("StandFidget", fidget, {delay, 180, 0, 1, 0, 3, 0}),
      record("StandWalk", walk, {0, soundLeft, 1, 2, soundRight, 3, loop}, 0.25f),
      record("StandRun", walk, {delay, 40, 0, soundLeft, 1, 2, soundRight, 3, loop}, 0.4f),
      record("StandCrouch", crouch, {delay, 120, 0}),
      record("CrouchStand", stand, {delay, 120, 0}),
      record("Crouch", crouch, {delay, 400, 0}),
      record("CrouchBreathe", crouch, {delay, 420, 0, 0}),
      record("CrouchWalk", crouch, {delay, 160, 0, soundLeft, 0, soundRight, loop}, 0.15f),
      record("CrouchProne", prone, {delay, 120, 0}),
      record("ProneCrouch", crouch, {delay, 120, 0}),
      record("Prone", prone, {delay, 400, 0}),
      record("ProneBreathe", prone, {delay, 420, 0, 0}),
      record("ProneWalk", prone, {delay, 200, 0, loop}, 0.1f),
      // Bending down: the item is taken at the release.
      record("StandPickup", reach, {delay, 150, 0, 1, releaseZero, 1, 0}),
      record("StandMagichigh", reach, {delay, 200, 0, soundLeft, 0, 0}),
      record("StandMagiclow", reach, {delay, 200, 1, soundLeft, 1, 1}),
      // The weapon's (or the race's unarmed) attack sound comes with the
      // blow; a recoil cries out.
      record("StandAttack", reach, {delay, 120, 0, soundLeft, releaseZero, 0}),
      record("StandRecoil", stand, {delay, 150, 0, soundLeft, 0}),
      // An idle character a shot missed steps aside, one way or the other,
      // in whatever posture it holds.
      record("StandDodgeOne", walk, {delay, 90, 1, 0}),
      record("StandDodgeTwo", walk, {delay, 90, 3, 0}),
      record("CrouchDodgeOne", crouch, {delay, 180, 0}),
      record("CrouchDodgeTwo", crouch, {delay, 180, 0}),
      record("ProneDodgeOne", prone, {delay, 180, 0}),
      record("ProneDodgeTwo", prone, {delay, 180, 0}),
      record("StandFallback", prone, {delay, 150, 0}),
      record("StandFallforward", prone, {delay, 150, 0}),
      record("StandFallenback", prone, {delay, 600, 0}),
      record("StandFallenforward", prone, {delay, 600, 0}),
      record("StandGetupback", crouch, {delay, 150, 0}),
      record("StandGetupforward", crouch, {delay, 150, 0}),
      // Climbing a ladder: the hands reach up and take the next rung, a
      // stride of the climb at each; between two climbing steps the
      // character holds on.
      record("StandClimbup", reach, {0, 1, loop}, 0.2f),
      record("StandClimbdown", reach, {1, 0, loop}, 0.2f),
      record("StandClimb", reach, {delay, 100, 0}),
      // A hit cries out in whatever posture it finds the character.
      record("CrouchRecoil", crouch, {delay, 150, 0, soundLeft, 0}),
      record("ProneRecoil", prone, {delay, 150, 0, soundLeft, 0}),
      // The body's fall sounds as it lands: the plain death with the fall,
      // each way of dying a killing blow picks with a sound of its own.
      record("Death", prone, {delay, 150, 0, 0, soundLeft}),
      record("DeathExplode", prone, {delay, 150, 0, 0, soundLeft}),
      record("DeathElectrify", prone, {delay, 150, 0, 0, soundLeft}),
      record("DeathFire", prone, {delay, 150, 0, 0, soundLeft}),
      record("DeathMelt", prone, {delay, 150, 0, 0, soundLeft}),
      record("DeathCutinhalf", prone, {delay, 150, 0, 0, soundLeft}),
      record("DeathBighole", prone, {delay, 150, 0, 0, soundLeft}),
      record("DeathRiddled", prone, {delay, 150, 0, 0, soundLeft}),
  };
  // Crouching or lying, the character attacks, picks up, works with its
  // hands and is knocked down as it does standing, low: the blow and the
  // item taken at the release, the blow's sound with it.
  for (const auto& [posture, pose] : {std::pair{"Crouch", crouch}, std::pair{"Prone", prone}}) {
    const std::string name = posture;
    records.push_back(record((name + "Attack").c_str(), pose, {delay, 120, 0, soundLeft, releaseZero, 0}));
    records.push_back(record((name + "Pickup").c_str(), pose, {delay, 150, 0, releaseZero, 0}));
    records.push_back(record((name + "Magic").c_str(), pose, {delay, 200, 0, soundLeft, 0, 0}));
    for (const char* fall : {"Fallback", "Fallforward"})
      records.push_back(record((name + fall).c_str(), prone, {delay, 150, 0}));
    for (const char* lying : {"Fallenback", "Fallenforward"})
      records.push_back(record((name + lying).c_str(), prone, {delay, 600, 0}));
    for (const char* getup : {"Getupback", "Getupforward"})
      records.push_back(record((name + getup).c_str(), pose, {delay, 150, 0}));
  }
  return spriteFile(path, 4, 10, 4, Point(16, 92), std::move(animations), std::move(records));
}

}  // namespace

SampleFile sampleDoorSprite(const char* path, Color32 colour, std::uint8_t sx, std::uint8_t sy,
                            std::uint8_t sz) {
  // Five pictures: the closed leaf, three steps of it opening (narrower
  // each time) and the broken leaf, low and dark.
  constexpr int steps = 5;
  const std::vector<LayerDesign> layers = {
      {Point(0, 0),
       [colour](int step, int) {
         Image32* leaf = blankPicture(32, 64);
         if (step == steps - 1) {
           fillRect(leaf, 2, 52, 30, 64, shadedColour(colour, -60));
           return leaf;
         }
         const int width = 32 - 9 * step;
         fillRect(leaf, 0, 0, width, 64, shadedColour(colour, -20 * step));
         // A frame line round the leaf and a handle.
         fillRect(leaf, 0, 0, width, 2, shadedColour(colour, -70));
         fillRect(leaf, 0, 0, 2, 64, shadedColour(colour, -70));
         if (width > 8) fillRect(leaf, width - 6, 30, width - 3, 34, Color32::rgb(220, 200, 90));
         return leaf;
       }},
  };
  constexpr std::int16_t doorSound = -44;
  std::vector<AnimationInfo> records = {record("default", 0, {0}), record("Closed", 0, {0})};
  for (const char* side : {"In", "Out"}) {
    records.push_back(record((std::string("Opening") + side).c_str(), 0, {doorSound, 0, 1, 2, 3}));
    records.push_back(record((std::string("Opened") + side).c_str(), 0, {3}));
    records.push_back(record((std::string("Closing") + side).c_str(), 0, {doorSound, 3, 2, 1, 0}));
  }
  records.push_back(record("Death", 0, {doorSound, 4}));
  return spriteFile(path, sx, sy, sz, Point(16, 72),
                    {paintAnimation("leaf", steps, 1, Point(32, 64), layers)}, std::move(records));
}
// ---- Switches and alarms.

namespace {

// A wall panel 16 x 24 with a mark of the colour: low in step 0 (off),
// high in step 1 (on).
Image32* paintPanel(int step, Color32 mark) {
  Image32* panel = blankPicture(16, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool edge = x == 0 || x == 15 || y == 0 || y == 23;
      panel->setPixel(Point(x, y), edge ? Color32::rgb(60, 60, 70, 255) : Color32::rgb(120, 120, 130, 255));
    }
  const int top = step == 0 ? 14 : 4;
  for (int y = top; y < top + 6; ++y)
    for (int x = 5; x < 11; ++x) panel->setPixel(Point(x, y), mark);
  return panel;
}

// The panel's file with the given sequences over its two steps.
SampleFile panelFile(const char* path, Color32 mark, std::vector<AnimationInfo> sequences) {
  const std::vector<LayerDesign> layers = {
      {Point(0, 0), [mark](int step, int) { return paintPanel(step, mark); }}};
  return spriteFile(path, 2, 4, 1, Point(8, 22), {paintAnimation("panel", 2, 1, Point(16, 24), layers)},
                    std::move(sequences));
}

}  // namespace

SampleFile sampleSwitchSprite() {
  // The lever clicks (the sound frame) as it moves.
  return panelFile(
      "sprites/usable/switch.spr", Color32::rgb(230, 200, 40, 255),
      {record("default", 0, {0}), record("Closed", 0, {0}), record("Opening", 0, {0, soundLeft, 1}),
       record("Opened", 0, {1}), record("Closing", 0, {1, soundLeft, 0})});
}

SampleFile sampleScienceSwitchSprite() {
  return panelFile("sprites/usable/science_switch.spr", Color32::rgb(60, 200, 240, 255),
                   {record("default", 0, {1}), record("off", 0, {0}), record("Death", 0, {0})});
}

SampleFile sampleAlarmSprite() {
  return panelFile("sprites/usable/alarm.spr", Color32::rgb(220, 40, 30, 255), {record("default", 0, {1})});
}

// ---- Containers.

SampleFile sampleContainerSprite(const char* path, Color32 colour) {
  // Four pictures: the closed chest, its lid rising in two steps, and the
  // open chest showing its dark inside.
  constexpr int steps = 4;
  const std::vector<LayerDesign> layers = {
      {Point(0, 0),
       [colour](int step, int) {
         Image32* chest = blankPicture(24, 24);
         fillRect(chest, 0, 10, 24, 24, colour);
         fillRect(chest, 0, 10, 24, 12, shadedColour(colour, -70));
         fillRect(chest, 10, 14, 14, 18, Color32::rgb(220, 200, 90));
         const int lid = 6 - 3 * step;
         fillRect(chest, 0, std::max(lid, 0), 24, std::max(lid, 0) + 4, shadedColour(colour, 30));
         if (step > 0)
           fillRect(chest, 2, std::max(lid, 0) + 4, 22, 10, shadedColour(colour, -90 + 10 * step));
         return chest;
       }},
  };
  constexpr std::int16_t containerSound = -44;
  return spriteFile(path, 3, 3, 2, Point(12, 26), {paintAnimation("chest", steps, 1, Point(24, 24), layers)},
                    {record("default", 0, {0}), record("Closed", 0, {0}),
                     record("Opening", 0, {containerSound, 0, 1, 2, 3}), record("Opened", 0, {3}),
                     record("Closing", 0, {containerSound, 3, 2, 1, 0})});
}
// ---- Combat effects and lights.

namespace {

// A spot of the colour, fading to its edge, in a square picture: the
// effects' common picture, grown or shrunk by the frame.
Image32* effectSpot(std::int32_t side, double size, Color32 colour) {
  Image32* spot = blankPicture(side, side);
  const double middle = (side - 1) / 2.0;
  const double reach = side / 2.0 * size;
  for (std::int32_t y = 0; y < side; ++y)
    for (std::int32_t x = 0; x < side; ++x) {
      const double d = std::hypot(x - middle, y - middle) / reach;
      if (d >= 1.0) continue;
      const auto alpha = static_cast<std::uint8_t>(std::lround(colour.a * (1.0 - d * d)));
      spot->setPixel(Point(x, y), Color32::rgb(colour.r, colour.g, colour.b, alpha));
    }
  return spot;
}

// An effect of one cell: frames of spots of the sizes, its records as given.
SampleFile effectSprite(const char* path, std::int32_t side, Color32 colour, const std::vector<double>& sizes,
                        std::vector<AnimationInfo> records) {
  const std::vector<LayerDesign> layers = {
      {Point(0, 0),
       [side, colour, sizes](int step, int) {
         return effectSpot(side, sizes[static_cast<std::size_t>(step)], colour);
       }},
  };
  return spriteFile(path, 1, 1, 1, Point(side / 2, side / 2),
                    {paintAnimation("effect", static_cast<int>(sizes.size()), 1, Point(side, side), layers)},
                    std::move(records));
}

// A flight: three frames looping, each carrying the projectile the stride
// forward.
std::vector<AnimationInfo> flightRecords(float stride) {
  return {record("default", 0, {0, 1, 2, -4}, stride)};
}

}  // namespace

std::vector<SampleFile> sampleEffectSprites() {
  std::vector<SampleFile> files;
  files.push_back(effectSprite("sprites/misc/light.spr", 12, Color32::rgb(255, 230, 120, 255), {0.8},
                               {record("default", 0, {0})}));
  files.push_back(effectSprite("sprites/impactfx/bloodsquirt.spr", 16, Color32::rgb(150, 10, 14, 240),
                               {0.4, 0.7, 1.0, 0.8}, {record("default", 0, {0, 1, 2, 3})}));
  files.push_back(effectSprite(sampleBulletSprite, 6, Color32::rgb(255, 240, 190, 255), {1.0, 0.8, 1.0},
                               flightRecords(1.5f)));
  files.push_back(effectSprite(sampleThrownGrenadeSprite, 8, Color32::rgb(64, 92, 48, 255), {1.0, 0.9, 1.0},
                               flightRecords(0.5f)));
  files.push_back(effectSprite(sampleBulletHitSprite, 10, Color32::rgb(230, 220, 200, 230), {0.4, 1.0, 0.6},
                               {record("default", 0, {0, 1, 2}), record("floor", 0, {0, 2})}));
  files.push_back(effectSprite(sampleExplosionSprite, 40, Color32::rgb(255, 150, 40, 240),
                               {0.3, 0.7, 1.0, 0.8, 0.5},
                               {record("default", 0, {0, 1, 2, 3, 4}), record("floor", 0, {0, 1, 2, 3, 4}),
                                record("blastA", 0, {1, 2, 3, 4}), record("blastB", 0, {0, 2, 4})}));
  return files;
}
