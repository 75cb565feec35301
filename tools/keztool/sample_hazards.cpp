/*
 * Builds a small set of dangers for the sample map: it draws the object sprites and places the
 * entities that wear them. Both halves use the same path constants, and the sequences started
 * while placing must exist in the sprites drawn here. Entities that work together are joined by an
 * equal tag name, not by pointers.
 */
#include "tools/keztool/sample_hazards.h"

#include "engine/image/color32.h"
#include "game/core/attribute_groups.h"
#include "game/entity/unusable/breakable.h"
#include "game/entity/unusable/deathtrap.h"
#include "game/entity/unusable/radiation.h"
#include "game/entity/unusable/state_breakable.h"
#include "game/entity/usable/switch.h"
#include "game/world/world.h"
#include "tools/keztool/sample_sprites.h"

namespace {

constexpr const char* sampleBarrelSprite = "sprites/objects/sample_barrel.spr";
constexpr const char* sampleMachineSprite = "sprites/objects/sample_machine.spr";
constexpr const char* sampleCrusherSprite = "sprites/objects/sample_crusher.spr";

// Sets the position before updateMapPosition, which takes no argument and so works from what is
// already stored. A null sprite leaves the entity without a picture; an empty tag ties it to no
// other.
void placeHazard(Entity& entity, const char* name, const char* sprite, const char* tag, const Vec3& at) {
  entity.displayName = name;
  entity.tagName = tag;
  if (sprite != nullptr) entity.setSprite(sprite);
  entity.position = at;
  entity.updateMapPosition();
}

// Full health of the value, and all of it left.
void giveHealth(Breakable& breakable, std::int32_t hitPoints) {
  breakable.attributes.derived[Derived::maxHitPoints] = hitPoints;
  breakable.status.hitPoints = hitPoints;
}

}  // namespace

std::vector<SampleFile> sampleHazardSprites() {
  // The crusher and the machines are started on "default" when placed, so renaming that sequence
  // here means changing placeSampleHazards too.
  return {
      sampleObjectSprite(sampleBarrelSprite, Color32::rgb(200, 60, 30), 2, 4, 2, 16, 24,
                         {{"default", {0}}, {"Death", {2}}}),
      sampleObjectSprite(sampleMachineSprite, Color32::rgb(90, 150, 90), 4, 6, 2, 28, 34,
                         {{"default", {0}}, {"off", {1}}, {"Death", {2}}, {"DeathExplode", {2}}}),
      sampleObjectSprite(sampleCrusherSprite, Color32::rgb(150, 150, 160), 4, 1, 4, 32, 12,
                         {{"default", {1}}, {"Activate", {1, 0, 1}}, {"Activated", {0, 1}}}),
  };
}

void placeSampleHazards(World&) {
  // A barrel of fuel in the open: it goes off when broken.
  auto* barrel = static_cast<Breakable*>(Breakable::classType.create(true));
  // The nearest other entity placed here, the crusher's switch, stands about 8 units away, well
  // outside this radius of 2.
  barrel->damageRadius = 2.0f;
  barrel->minDamage = 10;
  barrel->maxDamage = 25;
  barrel->damageBaseType = "explode";
  giveHealth(*barrel, 15);
  placeHazard(*barrel, "Fuel Barrel", sampleBarrelSprite, "", Vec3{72.0f, 0.25f, 74.0f});

  // The generator and the two machines it powers share its tag: breaking
  // it takes them down.
  struct Machine {
    const char* name;
    Vec3 at;
    std::int32_t hitPoints;
  };
  // The three differ in name, place and hit points alone: the generator takes 40 points, the
  // others 20 each.
  for (const Machine& m : {Machine{"Generator", Vec3{56.0f, 0.25f, 74.0f}, 40},
                           Machine{"Water Pump", Vec3{53.0f, 0.25f, 77.0f}, 20},
                           Machine{"Air Fan", Vec3{59.0f, 0.25f, 77.0f}, 20}}) {
    auto* machine = static_cast<StateBreakable*>(StateBreakable::classType.create(true));
    giveHealth(*machine, m.hitPoints);
    placeHazard(*machine, m.name, sampleMachineSprite, "sample_power", m.at);
    // Comes after placeHazard because the sequence name belongs to the sprite set there.
    machine->startDefaultSequence("default");
  }

  // A crusher plate, repeating every 3 seconds while on, and the switch
  // that works it.
  auto* crusher = static_cast<Deathtrap*>(Deathtrap::classType.create(true));
  crusher->animated = true;
  crusher->damage = 15;
  crusher->repeatInterval = 3.0f;
  placeHazard(*crusher, "Crusher Plate", sampleCrusherSprite, "sample_crusher", Vec3{75.0f, 0.25f, 66.0f});
  crusher->startDefaultSequence("default");
  auto* lever = static_cast<Switch*>(Switch::classType.create(true));
  // The tag must match the crusher's exactly. This sprite is not one that sampleHazardSprites
  // returns, so it has to come from elsewhere in the data.
  placeHazard(*lever, "Crusher Switch", "sprites/usable/switch.spr", "sample_crusher",
              Vec3{72.5f, 0.25f, 66.0f});
  lever->startDefaultSequence("Closed");

  // Radiation leaking by the water.
  auto* zone = static_cast<Radiation*>(Radiation::classType.create(true));
  zone->radius = 3.0f;
  zone->radiationLevel = 10.0f;
  // No sprite and no tag: the zone is just a place with a radius of 3, spanning x from 43 to 49.
  placeHazard(*zone, "Radiation Leak", nullptr, "", Vec3{46.0f, 0.25f, 66.0f});
}
