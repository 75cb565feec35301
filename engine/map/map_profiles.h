#pragma once
// The timing sections of the map's scene render. They are made together on
// first use, so that the list of sections names them all (the render test
// section among them, which nothing times) once a map has rendered.

#include "engine/profile/profile.h"

struct MapProfiles {
  Profile preRender{"PreRender"};
  Profile getLights{"PreRender - Get Lights"};
  Profile pass1{"PreRender - Pass1"};
  Profile pass2{"PreRender - Pass2"};
  Profile lighting{"PreRender - Lighting"};
  Profile render{"Render - Render"};
  Profile roofPopping{"RoofPoppingPop"};
  Profile visibleTiles{"getVisibleTiles"};
  Profile visibleEntities{"getVisibleEntities"};
  Profile renderTest{"** Render Test"};
};

// Inline: the lighting section is entered for every object of a frame.
inline MapProfiles& mapProfiles() {
  static MapProfiles profiles;
  return profiles;
}
