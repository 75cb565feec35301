#pragma once
// An overlay: a sprite sequence drawn over another entity (a muzzle
// flash, a splash), started by that entity's sequence script and owned by
// it. Starting marks its map object as an overlay, which the depth order
// draws after what it covers.

#include "game/entity/entity.h"

class Overlay : public Entity {
 public:
  class ClassTypeOverlay : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Overlay"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeOverlay classType;

  Overlay();

  ClassType& getClassType() override { return classType; }
  // Takes the sprite and the orientation, starts the sequence and marks
  // the map object as an overlay.
  void startOverlay(const String& sprite, const String& sequence, const Matrix3& orientation) override;
  bool isOverlayActive() override { return (mapFlags & overlayBit) != 0; }
};
