#pragma once
// A light: an invisible entity that lights the map around it, a coloured
// point light with a radius that may add coloured fog instead. It stands
// in the World's light-source list from its set-up until it is destroyed;
// each frame the World hands the lights that reach into the view to the
// map's lighting, which asks each for its colour (lightAt) or its fog
// (getFogColor) at the points it shades.
//
// So far the light of a point fades with the squared distance to the
// radius; the cone, the height band, the second colour and the flicker
// pattern come with the rest of the world objects.

#include <cstdint>

#include "engine/image/color_vector.h"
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
  bool isLight() override { return true; }
  LightSource* asLightSource() override { return this; }
  void setActivated(bool on) override { onOffSwitch = on; }
  bool isActivated() override { return onOffSwitch; }

  // Colour1 times f = 1 - d² / radius² within the radius, black beyond.
  ColorVector lightAt(const Vec3& point, float squaredDistance) override;
  // The fog at a point: false beyond the radius (colour and alpha left
  // alone); else Color1 with alpha f × "Fog Alpha".
  bool getFogColor(const Vec3& point, float squaredDistance, ColorVector& colour, float& alpha) override;
  // The map's lighting asks a light only within its radius.
  float lightRangeSquared() const override { return radiusSquared; }

  // A night light below the daylight level 0.8, any other while switched
  // on.
  bool shines(float daylightLevel) const override;
  bool addsFog() const override { return useFog; }
  // The position ± the radius on every axis.
  void getBounds(float bounds[6]) const override;
  bool isRegistered() const override { return registered; }

  // ---- Fields.
  bool onOffSwitch = true;
  bool nightOnly = false;
  float radius = 2.0f;
  ColorVector color1{1.0f, 1.0f, 1.0f};
  bool useFog = false;
  float fogAlpha = 0.0f;
  // Set by the defaults, cleared when the light is destroyed.
  bool registered = false;
  // From the radius after every change.
  float radiusSquared = 4.0f;
  float inverseRadiusSquared = 0.25f;

 private:
  void updateRadius();
};
