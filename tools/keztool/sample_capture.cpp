/*
 * Makes two entities for each team at one spot, a flag point and then the flag itself, taking both
 * from a two-row table so that their team and position agree.
 */
#include "tools/keztool/sample_capture.h"

#include "game/entity/unusable/capture_item.h"
#include "game/world/world.h"

void placeSampleCaptureFlags(World&) {
  struct Flag {
    std::int32_t team;
    const char* name;
    const char* sprite;
    Vec3 at;
  };
  for (const Flag& f : {Flag{1, "Wardens' Flag", sampleWardenFlagSprite, sampleWardenFlagPosition},
                        Flag{2, "Raiders' Flag", sampleRaiderFlagSprite, sampleRaiderFlagPosition}}) {
    auto* point = static_cast<FlagPoint*>(FlagPoint::classType.create(true));
    point->teamIndex = f.team;
    point->position = f.at;
    point->updateMapPosition();

    auto* flag = static_cast<CaptureItem*>(CaptureItem::classType.create(true));
    flag->displayName = f.name;
    flag->team = f.team;
    flag->setSprite(f.sprite);
    flag->position = f.at;
    // Home and current position start equal, so each flag begins at home.
    flag->homePosition = f.at;
    flag->updateMapPosition();
  }
}
