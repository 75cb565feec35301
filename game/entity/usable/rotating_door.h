#pragma once
// A door whose leaf swings: open, it still blocks, but its map footprint
// moves from the doorway to a swing box on one side of it (inward, or
// outward when Open Outwards is set). The three boxes come from the
// sprite's cell sizes and the door's rotation; everything else is the
// Door's.

#include <cstdint>

#include "engine/map/map_box.h"
#include "game/entity/usable/door.h"

class RotatingDoor : public Door {
 public:
  class ClassTypeRotatingDoor : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "RotatingDoor"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeRotatingDoor classType;

  RotatingDoor();

  ClassType& getClassType() override { return classType; }
  void stream(EntityStream& stream) override;
  void updateGeometry() override { computeSwingBoxes(); }
  // Nothing but the allowed entity touches the swing box (a map placement
  // never lets it open).
  bool canOpen(EntityHandle allowed) override;
  // Something but the allowed entity touches the closed box.
  bool isBlockedBy(EntityHandle allowed) override;
  void setOpen() override;
  void setClosed() override;

  // The closed box and the two swing boxes from the sprite's cell sizes
  // and the rotation, the map box sized to match, then the map footprint
  // of the current state. A sprite the map's table lacks changes nothing;
  // a rotation that is no quarter turn keeps the swing boxes it had, or
  // the closed box for a door that had none.
  void computeSwingBoxes();

  // Not stored: computed from the sprite and the rotation.
  MapBox closedBox;
  MapBox inwardBox;
  MapBox outwardBox;
  // Set once the boxes were computed: until then opening and closing
  // leave the map box where it is, so a door whose sprite is missing
  // stays filed where it stands instead of shrinking to nothing.
  bool swingBoxesKnown = false;

 private:
  // The box becomes the map box, refiled.
  void placeBox(const MapBox& footprint);
  // Whether anything but the allowed entity touches the box.
  bool touchedBy(const MapBox& area, EntityHandle allowed);
};
