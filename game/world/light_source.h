#pragma once
// What the World asks of the entities in its light-source list each frame:
// whether a light shines at the day's light level, whether it adds fog
// rather than colour, the box of world space it reaches and whether it is
// still registered. The light
// entities implement it beside their Entity part.

class LightSource {
 public:
  LightSource() = default;
  LightSource(const LightSource&) = default;
  LightSource& operator=(const LightSource&) = default;
  virtual ~LightSource() = default;

  // Whether the light shines at the World's daylight level.
  virtual bool shines(float daylightLevel) const = 0;
  // Whether it is a fog light (the map's tint list).
  virtual bool addsFog() const = 0;
  // Min x, y, z, then max x, y, z of what it reaches (world units).
  virtual void getBounds(float bounds[6]) const = 0;
  // Set while the light is built and not about to go; a light whose flag
  // is clear leaves the list at the next collection.
  virtual bool isRegistered() const = 0;
};
