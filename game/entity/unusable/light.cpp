#include "game/entity/unusable/light.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/map/map_light_points.h"
#include "engine/math/lockstep_math.h"
#include "engine/report/error_record.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

Light::ClassTypeLight Light::classType;

namespace {

const ClassRegistration lightRegistration(Light::classType);

// The editor's picture of a light; a light itself is never drawn.
const char* const markerSprite = "sprites/misc/light.spr";
constexpr const char* lightSource = "game/entity/unusable/light";
constexpr std::int32_t badRadiusLine = 95;

// A value from a file that is not a finite number falls back to the
// default, so that no NaN reaches the lighting pass.
void keepFinite(float& value, float fallback) {
  if (!std::isfinite(value)) value = fallback;
}

void keepFinite(ColorVector& colour) {
  keepFinite(colour.r, 1.0f);
  keepFinite(colour.g, 1.0f);
  keepFinite(colour.b, 1.0f);
}

// 1 - (letter - 'a') × 0.04 for each byte taken as a char, letters
// outside "a"–"z" taken as the nearest.
constexpr std::array<float, 256> lightLetterScales() {
  std::array<float, 256> scales{};
  for (int byte = 0; byte < 256; ++byte) {
    char letter = static_cast<char>(byte);
    if (letter < 'a') letter = 'a';
    if (letter > 'z') letter = 'z';
    scales[static_cast<std::size_t>(byte)] = 1.0f - static_cast<float>(letter - 'a') * 0.04f;
  }
  return scales;
}

}  // namespace

constinit const std::array<float, 256> Light::letterScales = lightLetterScales();

// Referenced by the linker so that the class registers in every program
// that links the world objects, even one that names no Light in its code.
extern "C" const int kezLightClassLinked = 1;

Entity* Light::ClassTypeLight::create(bool addToWorld) const { return finishCreate(new Light, addToWorld); }

std::uint32_t Light::ClassTypeLight::getFlags() const { return entityClassFlags("Light"); }

Light::Light() { className = "Light"; }

void Light::initDefaults() {
  Entity::initDefaults();
  // Searches pass through a light; the map shows its marker only while
  // the editor shows markers.
  flags |= MapObjectCore::flag0001 | MapObjectCore::invisibleFlag;
  internalName = "Light";
  onOffSwitch = true;
  nightOnly = false;
  radius = 2.0f;
  rateOfChange = 0;
  color1 = ColorVector{1.0f, 1.0f, 1.0f};
  intensity = String();
  repeating = true;
  useColor2 = false;
  color2 = ColorVector{1.0f, 1.0f, 1.0f};
  useArc = false;
  arcDegrees = 360;
  highBound = 0.0f;
  lowBound = 0.0f;
  useFog = false;
  fogAlpha = 0.0f;
  setSprite(markerSprite);
  intensityPos = 0;
  alive = true;
  following = !attached.isNull();
  updateRadius();
  offset = Matrix34();
  attachedSequence = sequenceOf(attached);
  sequencePending = false;
  // Defaults run again when a light made outside the table gets its entry:
  // the list holds each light once.
  if (theWorld != nullptr && !handle.isNull()) {
    theWorld->removeLightSource(handle);
    theWorld->addLightSource(handle);
  }
  if (theWorld != nullptr) setNextEngineThink(theWorld->tickTime + 0.1f);
}

void Light::destroy() {
  alive = false;
  if (theWorld != nullptr) theWorld->removeLightSource(handle);
  Entity::destroy();
}

void Light::stream(EntityStream& s) {
  s.classMarker("Light");
  Entity::stream(s);
  s.group("Light");
  s.boolField("On/Off switch", onOffSwitch, true, FieldFlags::classTemplate);
  s.boolField("Night Only", nightOnly, false, FieldFlags::instance);
  s.realField("Radius (meters)", radius, 2.0f, FieldFlags::instance | FieldFlags::classTemplate);
  s.intField("Rate of change (ms)", rateOfChange, 0, FieldFlags::instance | FieldFlags::classTemplate);
  s.colorField("Color1", color1, ColorVector{1.0f, 1.0f, 1.0f},
               FieldFlags::instance | FieldFlags::classTemplate);
  s.textField("Intensity string (a-z)", intensity, "", FieldFlags::instance | FieldFlags::classTemplate);
  // The key is spelt so in every stored file.
  s.boolField("Repeating light intenstity", repeating, true, FieldFlags::classTemplate);
  s.intField("IntensityPos", intensityPos, 0, 0);
  s.boolField("Use Color2", useColor2, false, FieldFlags::classTemplate);
  s.colorField("Color2", color2, ColorVector{1.0f, 1.0f, 1.0f}, FieldFlags::classTemplate);
  s.boolField("Use Arc", useArc, false, FieldFlags::instance | FieldFlags::classTemplate);
  s.intField("Arc (degrees)", arcDegrees, 360, FieldFlags::instance | FieldFlags::classTemplate);
  s.realField("High Bound", highBound, 0.0f, FieldFlags::instance);
  s.realField("Low Bound", lowBound, 0.0f, FieldFlags::instance);
  s.boolField("Use Fog", useFog, false, FieldFlags::instance | FieldFlags::classTemplate);
  s.realField("Fog Alpha", fogAlpha, 0.0f, FieldFlags::instance | FieldFlags::classTemplate);
  if (s.mode == StreamMode::read) {
    warnOfValuesOutOfRange();
    keepFinite(color1);
    keepFinite(color2);
    keepFinite(fogAlpha, 0.0f);
    keepFinite(highBound, 0.0f);
    keepFinite(lowBound, 0.0f);
    // A light that reaches nothing answers black and gives no fog.
    if (!usableRadius(radius)) {
      reportWarning(lightSource, badRadiusLine, "light %s has a radius of %g: it gives no light",
                    internalName.text(), static_cast<double>(radius));
    }
    // What a light read from a file starts with; a light written keeps its
    // place on the entity it follows, so that a saved game goes on alike.
    attachedSequence = sequenceOf(attached);
    alive = true;
    follow(!attached.isNull());
    // In a saved game or a mission the entity followed may come later in
    // the table (not read yet), and its post-load may start the sequence
    // its state shows: the sequence it runs now is not the one to keep.
    sequencePending = following;
    offset = Matrix34();
    // A rate below the fastest step is raised to it; 0, a new light's and
    // the field's default, already steps at that pace (every step waits at
    // least minimumRate) and is kept, so that the light writes back the
    // bytes it was read from.
    if (rateOfChange != 0) rateOfChange = std::max(rateOfChange, minimumRate);
    // A position outside the pattern starts it over, once, as the light is
    // read: the pattern then plays from its start.
    if (static_cast<std::uint32_t>(intensityPos) >= intensity.length()) intensityPos = 0;
    flags |= MapObjectCore::flag0001;
    // A file carries no think time of this World's clock: a pattern starts
    // stepping once the light is read.
    if (!intensity.isEmpty() && nextEngineThink() == 0.0f && theWorld != nullptr) scheduleNextStep();
  }
  updateRadius();
}

namespace {

bool colourOutOfRange(const ColorVector& c) {
  const auto outside = [](float v) { return !(v >= 0.0f && v <= 1.0f); };
  return outside(c.r) || outside(c.g) || outside(c.b);
}

}  // namespace

void Light::warnOfValuesOutOfRange() {
  // Each of these lights otherwise than the file's maker can have meant,
  // or not at all, without a sign: the modder hears of it as the light is
  // read in. What the light does with them stays as it is.
  const char* name = internalName.text();
  const auto warnOfColour = [&](const char* key, const ColorVector& c) {
    if (!colourOutOfRange(c)) return;
    reportWarning(lightSource, __LINE__,
                  "light %s: %s (%g, %g, %g) lies outside 0..1: a part above 1 outshines white, one below 0 "
                  "takes light away, one endless or no number is taken as 1",
                  name, key, static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b));
  };
  warnOfColour("Color1", color1);
  if (useColor2) warnOfColour("Color2", color2);
  for (std::uint32_t i = 0; i < intensity.length(); ++i) {
    if (intensity[i] >= 'a' && intensity[i] <= 'z') continue;
    reportWarning(lightSource, __LINE__,
                  "light %s: its intensity pattern \"%s\" holds a step other than a to z: one before a "
                  "shines as a (full), one after z as z (none)",
                  name, intensity.text());
    break;
  }
  if (useArc && arcDegrees <= 0)
    reportWarning(lightSource, __LINE__, "light %s: an arc of %d degrees lights nothing off its facing axis",
                  name, static_cast<int>(arcDegrees));
  if (useFog && !(fogAlpha > 0.0f))
    reportWarning(lightSource, __LINE__, "light %s: a fog light with a Fog Alpha of %g: it gives no fog",
                  name, static_cast<double>(fogAlpha));
}

String Light::sequenceOf(EntityHandle target) {
  if (target.isNull()) return String();
  Entity* entity = target.get();
  return entity != nullptr ? entity->sequenceName : String();
}

void Light::markGone() {
  onOffSwitch = false;
  nightOnly = false;
  alive = false;
}

void Light::think() {
  if (!intensity.isEmpty()) {
    // Counted wide: a position at the top of the range (a damaged saved
    // game) steps past the pattern's end instead of wrapping round.
    const std::int64_t next = std::int64_t{intensityPos} + 1;
    if (next >= static_cast<std::int64_t>(intensity.length())) {
      if (!repeating) {
        destroy();
        return;
      }
      intensityPos = 0;
    } else {
      intensityPos = static_cast<std::int32_t>(next);
    }
  }
  if (theWorld != nullptr) scheduleNextStep();
}

void Light::scheduleNextStep() {
  setNextEngineThink(theWorld->tickTime + static_cast<float>(std::max(rateOfChange, minimumRate)) * 0.001f);
}

void Light::updateThinks() {
  Entity::updateThinks();
  if (destroying != 0) return;
  if (following) {
    if (Entity* target = followedEntity()) {
      if (sequencePending) {
        // The sequence the entity was stored in is the one the light was
        // stored with: an entity read back running another (an actor that
        // fired stands at rest again) has ended the animation the light
        // belonged to. An entity whose stored sequence is not known is
        // taken as running it still.
        attachedSequence = target->sequenceAtRead.isEmpty() ? target->sequenceName : target->sequenceAtRead;
        sequencePending = false;
      }
      placeOn(*target);
      if (target->sequenceName != attachedSequence) markGone();
    } else {
      markGone();
    }
  }
  if (!alive) destroy();
}

void Light::follow(bool on) {
  following = on;
  // A following light looks at its entity on every tick, not only when its
  // pattern steps.
  updateEveryTick = on ? 1 : 0;
  setNextEngineThink(nextEngineThink());
}

Entity* Light::followedEntity() {
  Entity* target = attached.isNull() || !attached.isValid() ? nullptr : attached.get();
  return target != nullptr && target->nullFlag == 0 && target->isOnMap() ? target : nullptr;
}

void Light::placeOn(const Entity& target) {
  orientation = offset.r * target.orientation;
  Matrix34 frame;
  frame.r = target.orientation;
  frame.t = target.position;
  position = frame.transform(offset.t);
}

// A light made while the tick's pass runs may lie in an entry the pass has
// gone by (one freed earlier): its first look at its entity comes a tick
// later, after the frame's lights were collected. It takes its place now,
// or it would shine for that frame from wherever its file put it.
void Light::setAttached(EntityHandle target) {
  Entity::setAttached(target);
  follow(true);
  attachedSequence = sequenceOf(target);
  sequencePending = false;
  if (Entity* followed = followedEntity()) placeOn(*followed);
}

// Its own next look ends a light whose entity has gone; until then it is
// the entity's, so that the end of a mission (which looks no more) takes it
// along with what is on the map rather than report it as a leak, whichever
// of the two the sweep meets first.
bool Light::isOnMap() { return Entity::isOnMap() || following; }

void Light::setAttachOffset(const Matrix34& transform) {
  offset = transform;
  if (!following) return;
  if (Entity* followed = followedEntity()) placeOn(*followed);
}

bool Light::usableRadius(float r) {
  // A radius so small that its square is lost to rounding has an endless
  // inverse: f would be no number at the light's own point. One so large
  // that its square is endless has an inverse of 0, which lights nothing,
  // yet would be offered every point of the map at every lighting pass.
  return r > 0.0f && std::isfinite(r * r) && std::isfinite(1.0f / (r * r));
}

void Light::updateRadius() {
  // A radius of 0 or less, none at all, or too small or too large to
  // square reaches nothing.
  if (!usableRadius(radius)) {
    radiusSquared = 0.0f;
    inverseRadiusSquared = 0.0f;
    return;
  }
  radiusSquared = radius * radius;
  inverseRadiusSquared = 1.0f / radiusSquared;
}

void Light::takeArc() {
  // The angle to the facing axis, acos(c), lies within half the arc where
  // c is at least the cosine of the half arc. Kept for the arc it was
  // taken of: the lighting pass asks for thousands of points.
  const float half = static_cast<float>(arcDegrees) * 0.5f;
  arcShape = half < 0.0f ? ArcShape::nothing : half >= 180.0f ? ArcShape::everything : ArcShape::cone;
  arcCosine = lockstep::cos(half * (std::numbers::pi_v<float> / 180.0f));
  arcCosineOf = arcDegrees;
}

void Light::addLightAt(const Vec3* points, std::size_t count, float rangeSquared, ColorVector* sums) {
  for (std::size_t k = 0; k < count; ++k) {
    const float d2 = lightDistanceSquared(points[k], position);
    if (d2 <= rangeSquared) sums[k] = sums[k] + shadeAt(points[k], d2);
  }
}

bool Light::getFogColor(const Vec3& point, float squaredDistance, ColorVector& colour, float& alpha) {
  if (!reaches(point, squaredDistance)) return false;
  const float f = 1.0f - squaredDistance * inverseRadiusSquared;
  colour = color1;
  alpha = f * patternScale() * fogAlpha;
  return true;
}

bool Light::shines(float daylightLevel) const { return nightOnly ? daylightLevel < 0.8f : onOffSwitch; }

void Light::getBounds(float bounds[6]) const {
  bounds[0] = position.x - radius;
  bounds[1] = position.y - radius;
  bounds[2] = position.z - radius;
  bounds[3] = position.x + radius;
  bounds[4] = position.y + radius;
  bounds[5] = position.z + radius;
}
