#include "game/entity/unusable/light.h"

#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

Light::ClassTypeLight Light::classType;

namespace {

const ClassRegistration registration(Light::classType);

// The editor's picture of a light; a light itself is never drawn.
const char* const markerSprite = "sprites/misc/light.spr";

}  // namespace

// Referenced by the linker so that the class registers in every program
// that links the world objects, even one that names no Light in its code.
extern "C" const int kezLightClassLinked = 1;

Entity* Light::ClassTypeLight::create(bool addToWorld) const { return finishCreate(new Light, addToWorld); }

std::uint32_t Light::ClassTypeLight::getFlags() const { return entityClassFlags("Light"); }

Light::Light() { className = "Light"; }

void Light::initDefaults() {
  Entity::initDefaults();
  internalName = "Light";
  onOffSwitch = true;
  nightOnly = false;
  radius = 2.0f;
  color1 = ColorVector{1.0f, 1.0f, 1.0f};
  useFog = false;
  fogAlpha = 0.0f;
  updateRadius();
  registered = true;
  setSprite(markerSprite);
  // Defaults run again when a light made outside the table gets its entry:
  // the list holds each light once.
  if (theWorld != nullptr && !handle.isNull()) {
    theWorld->removeLightSource(handle);
    theWorld->addLightSource(handle);
  }
}

void Light::destroy() {
  registered = false;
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
  s.colorField("Color1", color1, ColorVector{1.0f, 1.0f, 1.0f},
               FieldFlags::instance | FieldFlags::classTemplate);
  s.boolField("Use Fog", useFog, false, FieldFlags::instance | FieldFlags::classTemplate);
  s.realField("Fog Alpha", fogAlpha, 0.0f, FieldFlags::instance | FieldFlags::classTemplate);
  updateRadius();
}

void Light::updateRadius() {
  radiusSquared = radius * radius;
  // A radius of 0 reaches nothing: every point lies beyond it.
  inverseRadiusSquared = radiusSquared > 0.0f ? 1.0f / radiusSquared : 0.0f;
}

ColorVector Light::lightAt(const Vec3& point, float squaredDistance) {
  (void)point;
  if (!(squaredDistance <= radiusSquared)) return ColorVector{0.0f, 0.0f, 0.0f};
  const float f = 1.0f - squaredDistance * inverseRadiusSquared;
  return ColorVector{color1.r * f, color1.g * f, color1.b * f};
}

bool Light::getFogColor(const Vec3& point, float squaredDistance, ColorVector& colour, float& alpha) {
  (void)point;
  if (!(squaredDistance <= radiusSquared)) return false;
  const float f = 1.0f - squaredDistance * inverseRadiusSquared;
  colour = color1;
  alpha = f * fogAlpha;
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
