#pragma once
// A light: an invisible entity that lights the map around it, a coloured
// point light with a radius that may add coloured fog instead. It stands
// in the World's light-source list from its set-up until it is destroyed;
// each frame the World hands the lights that reach into the view to the
// map's lighting, which asks each for its colour (lightAt) or its fog
// (getFogColor) at the points it shades.
//
// A light may be limited to a cone (arc) and a height band, shade from a
// centre colour to an edge colour and flicker by a pattern of letters "a"
// (full) to "z" (none). Weapons attach lights to another entity: such a
// light follows it and goes when the entity leaves the map or changes its
// animation sequence.

#include <array>
#include <cmath>
#include <cstdint>

#include "engine/image/color_vector.h"
#include "engine/math/matrix34.h"
#include "game/entity/entity.h"
#include "game/world/light_source.h"

class Light : public Entity, public LightSource {
 public:
  class ClassTypeLight : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Light"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeLight classType;

  Light();

  ClassType& getClassType() override { return classType; }
  // The Entity defaults, the field defaults, the editor's marker sprite,
  // and the light joins the World's light sources.
  void initDefaults() override;
  // Leaves the World's light sources first.
  void destroy() override;
  void stream(EntityStream& stream) override;
  // The next step of the intensity pattern.
  void think() override;
  // The thinks, then an attached light takes its place from its entity,
  // or goes when the entity left the map or changed its sequence (a light
  // read from a file belongs to the sequence its entity was stored in).
  void updateThinks() override;
  // Follows the entity from now on, in the sequence it runs now, and takes
  // its place from it at once.
  void setAttached(EntityHandle handle) override;
  void setAttachOffset(const Matrix34& transform) override;
  // Filed in the map, or following an entity: a light made from a file at
  // run time (a weapon's, an effect's) follows without being filed itself,
  // and is on the map with its entity.
  bool isOnMap() override;
  bool isLight() override { return true; }
  LightSource* asLightSource() override { return this; }
  void setActivated(bool on) override { onOffSwitch = on; }
  bool isActivated() override { return onOffSwitch; }

  // Black outside the radius, the height band or the arc; else the
  // colour (Color1, or shaded from Color2 at the edge) × the pattern's
  // intensity × f, f = 1 - d² / radius².
  // Inline: a caller that holds a Light asks the formula without a call.
  [[gnu::always_inline]] ColorVector lightAt(const Vec3& point, float squaredDistance) final {
    return shadeAt(point, squaredDistance);
  }
  // The fog at a point: false outside the radius, band or arc (colour and
  // alpha left alone); else Color1 with alpha f × intensity × "Fog Alpha".
  bool getFogColor(const Vec3& point, float squaredDistance, ColorVector& colour, float& alpha) override;
  // Many points at once, as lightAt one by one without a call per point.
  void addLightAt(const Vec3* points, std::size_t count, float rangeSquared, ColorVector* sums) override;
  // The map's lighting asks a light only within its radius.
  float lightRangeSquared() const override { return radiusSquared; }

  // A night light below the daylight level 0.8, any other while switched
  // on.
  bool shines(float daylightLevel) const override;
  bool addsFog() const override { return useFog; }
  // The position ± the radius on every axis.
  void getBounds(float bounds[6]) const override;
  bool isRegistered() const override { return alive; }

  // The intensity of the pattern's current letter, 1 - (letter - 'a') ×
  // 0.04 (letters outside "a"–"z" taken as the nearest); 1 without a
  // pattern. A position outside the pattern reads as its start but is
  // left as it is: the map's lighting asks only the lights in this peer's
  // view, so the answer must change nothing that the pattern's steps read.
  float patternScale() const {
    if (intensity.isEmpty()) return 1.0f;
    // One unsigned comparison: a negative position is outside as well.
    std::uint32_t at = static_cast<std::uint32_t>(intensityPos);
    if (at >= intensity.length()) [[unlikely]]
      at = 0;
    return letterScales[static_cast<unsigned char>(intensity[at])];
  }

  // The fastest pattern step, in milliseconds.
  static constexpr std::int32_t minimumRate = 66;

  // ---- Fields.
  // The light's transform in the frame of the entity it is attached to.
  Matrix34 offset;
  bool onOffSwitch = true;
  bool nightOnly = false;
  float radius = 2.0f;
  std::int32_t rateOfChange = minimumRate;  // milliseconds per pattern step; at least minimumRate, or 0
  ColorVector color1{1.0f, 1.0f, 1.0f};
  String intensity;  // the pattern, one letter a step
  bool repeating = true;
  std::int32_t intensityPos = 0;
  bool useColor2 = false;
  ColorVector color2{1.0f, 1.0f, 1.0f};
  bool useArc = false;
  std::int32_t arcDegrees = 360;
  float highBound = 0.0f;
  float lowBound = 0.0f;
  bool useFog = false;
  float fogAlpha = 0.0f;
  // Set by the defaults, cleared when the light is to go.
  bool alive = false;
  // Follows the entity its Attached handle names.
  bool following = false;
  // From the radius after every change.
  float radiusSquared = 4.0f;
  float inverseRadiusSquared = 0.25f;
  // The sequence the attached entity ran when the light was attached.
  String attachedSequence;
  // Set for a light read from a file while it follows an entity: the
  // entity may not be read yet, so the light takes at its first look the
  // sequence the entity was stored in (the one it ran then, if unknown).
  bool sequencePending = false;

 private:
  void updateRadius();
  // Warns of a colour outside 0..1, a pattern step other than "a"–"z", an
  // arc or a fog alpha that leaves the light dark: values read from a file.
  void warnOfValuesOutOfRange();
  // The pattern's next step, one rate on from the World's tick time; a rate
  // below the fastest step (0 among them) waits the fastest step.
  void scheduleNextStep();
  // Whether a radius reaches anything: above 0, and both its square and
  // its square's inverse numbers.
  static bool usableRadius(float r);
  // Whether the point passes the radius, band and arc tests.
  bool reaches(const Vec3& point, float squaredDistance);
  bool withinArc(const Vec3& point);
  // Takes the arc's shape and cosine from its degrees.
  void takeArc();
  // lightAt's answer, for lightAt and the many points alike.
  ColorVector shadeAt(const Vec3& point, float squaredDistance);
  // What the arc lights and its half angle's cosine, for the degrees they
  // were taken of.
  enum class ArcShape : std::uint8_t { nothing, everything, cone };
  ArcShape arcShape = ArcShape::everything;
  float arcCosine = -1.0f;
  std::int32_t arcCosineOf = 360;
  // The intensity of each pattern letter by its byte; a table, as the
  // lighting pass asks for thousands of points a frame.
  static const std::array<float, 256> letterScales;
  // The sequence name of the entity a handle names; empty for none.
  static String sequenceOf(EntityHandle handle);
  // Switched off and marked to go.
  void markGone();
  // Follows the Attached entity, looking at it on every tick, or stops.
  void follow(bool on);
  // The entity followed while it stands on the map; null otherwise.
  Entity* followedEntity();
  // The place and facing the offset gives on that entity.
  void placeOn(const Entity& target);
};

// The per-point tests and colour, inline for lightAt and the many points.

[[gnu::always_inline]] inline bool Light::withinArc(const Vec3& point) {
  if (arcCosineOf != arcDegrees) [[unlikely]]
    takeArc();
  if (arcShape != ArcShape::cone) return arcShape == ArcShape::everything;
  const Vec3 v = point - position;
  const Vec3 axis = orientation.row(2);
  const float c = dot(v, axis) / std::sqrt(dot(v, v) * dot(axis, axis));
  // A cosine that cannot be computed (the point at the light) or lies
  // outside -1..1 counts as straight ahead.
  return c >= arcCosine || !(c >= -1.0f && c <= 1.0f);
}

[[gnu::always_inline]] inline bool Light::reaches(const Vec3& point, float squaredDistance) {
  if (!(squaredDistance <= radiusSquared) || !(inverseRadiusSquared > 0.0f)) return false;
  // Most lights have no band: one test for both.
  if ((highBound > 0.0f) | (lowBound > 0.0f)) [[unlikely]] {
    if (highBound > 0.0f && point.y > position.y + highBound) return false;
    if (lowBound > 0.0f && point.y < position.y - lowBound) return false;
  }
  if (useArc) return withinArc(point);
  return true;
}

[[gnu::always_inline]] inline ColorVector Light::shadeAt(const Vec3& point, float squaredDistance) {
  if (!reaches(point, squaredDistance)) return ColorVector{0.0f, 0.0f, 0.0f};
  const float f = 1.0f - squaredDistance * inverseRadiusSquared;
  float s = f;
  if (!intensity.isEmpty()) s = patternScale() * f;
  if (useColor2) {
    return ColorVector{(color2.r + (color1.r - color2.r) * f) * s, (color2.g + (color1.g - color2.g) * f) * s,
                       (color2.b + (color1.b - color2.b) * f) * s};
  }
  return ColorVector{color1.r * s, color1.g * s, color1.b * s};
}
