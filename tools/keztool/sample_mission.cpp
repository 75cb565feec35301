#include "tools/keztool/sample_mission.h"

#include <cstdio>
#include <system_error>

#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/actor/actor.h"
#include "game/entity/ai/controller.h"
#include "game/entity/collectable/collectable.h"
#include "game/entity/entity_registry.h"
#include "game/entity/unusable/light.h"
#include "game/entity/unusable/spawn_point.h"
#include "game/entity/unusable/way_point.h"
#include "game/entity/usable/door.h"
#include "game/entity/usable/rotating_door.h"
#include "game/world/world.h"
#include "tools/keztool/sample_containers.h"
#include "tools/keztool/sample_entities.h"
#include "tools/keztool/sample_capture.h"
#include "tools/keztool/sample_raiders.h"
#include "tools/keztool/sample_hazards.h"
#include "tools/keztool/sample_robot_guard.h"
#include "tools/keztool/sample_sprites.h"
#include "tools/keztool/sample_periphery.h"
#include "tools/keztool/sample_switches.h"
#include "tools/keztool/sample_traps.h"
#include "tools/keztool/sample_usable_items.h"
#include "tools/keztool/sample_world.h"

namespace {

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

SpeechNode node(std::uint8_t type, const char* name, std::vector<const char*> keys, const char* event) {
  SpeechNode n;
  n.type = type;
  n.name = name;
  for (std::size_t i = 0; i < keys.size() && i < SpeechNode::lineCount; ++i) n.lineKeys[i] = keys[i];
  n.event = event;
  return n;
}

// The first Warden starts in the leather armour, which dresses it in the
// armoured sprite set; the second carries the pistol in its second hand
// (the first hand stays free for its fists). A character placed from its
// file gets its own equipment through the slots' override items.
bool equipSampleWardens(const std::vector<Entity*>& wardens) {
  if (wardens.size() < 2) return false;
  const auto give = [](Entity* warden, std::int32_t slot, const char* file) {
    auto* actor = dynamic_cast<Actor*>(warden);
    EntityHandle item = loadEntityFile(file);
    if (actor == nullptr || item.isNull()) return false;
    actor->handSlots[slot].overridden = true;
    actor->handSlots[slot].overrideItem = item;
    return true;
  };
  return give(wardens[0], Actor::armourSlot, sampleLeatherArmour) &&
         give(wardens[1], Actor::hand2Slot, samplePistol);
}

}  // namespace

std::vector<SampleFile> sampleMissionTexts() {
  std::vector<std::string> speech{"// The sample mission's speech, made by keztool sample-data.",
                                  "CHAT_sample_1 = \"Quiet out here.\"",
                                  "CHAT_sample_2 = \"Keep your eyes on the water.\"",
                                  "TALK_sample_1 = \"The Raiders were seen by the bridge.\"",
                                  "TALK_sample_2 = \"Hold the room until they come.\"",
                                  "title_sample_room = \"Hold the room\""};
  // The datatape's title and text.
  for (const std::string& line : sampleDatatapeTexts()) speech.push_back(line);
  return {
      {"missions/sample.txt", crlf(speech)},
      {"locale/game/generic_mission.txt",
       crlf({"// Speech texts every mission shares, made by keztool sample-data.",
             "MISSION_sample_BRIEF = \"Wardens, the Raiders are on their way. Hold the room by the water.\"",
             "CHAT_generic_1 = \"Hm.\""})},
  };
}

bool writeSampleMission(const std::filesystem::path& core, const std::string& mapSection) {
  std::error_code error;
  std::filesystem::create_directories(core / "missions", error);
  if (error) return false;
  const MountedFolder mounted(core);
  OwnWorld scope;
  World& world = scope.world;

  {
    BIStream input(false, new StringFile(String::fromBytes(mapSection.data(),
                                                           static_cast<std::uint32_t>(mapSection.size()))));
    if (!world.mapManager().read(input, nullptr, 0, 200, 1000)) return false;
  }

  // The two sides and their teams, hostile to each other.
  world.teams[1].name = "Wardens";
  world.teams[2].name = "Raiders";
  world.teams[2].role = 1;
  for (int i = 3; i < World::teamCount; ++i) world.teams[static_cast<std::size_t>(i)].inUse = 0;
  world.players[1].name = "Warden";
  world.players[1].team = 1;
  world.players.resize(3);
  world.players[2].name = "Raiders";
  world.players[2].team = 2;
  world.players[2].setType(Player::typeAI);
  world.baseAlignment[1][2] = -10;
  world.baseAlignment[2][1] = -10;
  world.resetAlignment();

  // The room: floors from (240, 240) to (272, 272) in map units.
  Zone room;
  room.name = "Room";
  room.minimum = Vec3{60.0f, 0.0f, 60.0f};
  room.maximum = Vec3{68.0f, 5.0f, 68.0f};
  world.zones.push_back(room);
  // The yard the Raiders patrol.
  Zone yard;
  yard.name = "Yard";
  yard.minimum = Vec3{80.0f, 0.0f, 80.0f};
  yard.maximum = Vec3{100.0f, 5.0f, 100.0f};
  world.zones.push_back(yard);
  world.timers.setTimer("reinforcements", 120, true);
  world.variables.setVariable("door_state", "closed");
  world.objectives.push_back(MinimapObjective{40, 30, "sample_room", 1, 1, 1});
  world.useStartHour = 1;
  world.startHour = 8;

  world.multiplayerHeader.gameMode = 1;
  world.multiplayerHeader.speechFile = "missions/sample.txt";
  world.speechNodes.push_back(
      node(SpeechNode::chatNode, "sample_chat", {"CHAT_sample_1", "CHAT_sample_2"}, ""));
  world.speechNodes.push_back(
      node(SpeechNode::speechNode, "sample_talk", {"TALK_sample_1", "TALK_sample_2"}, "sample_talked"));

  // Where squads enter: the single-player point in the room, a generic
  // one on the grass south-east of it, on the way to the yard, and one for
  // each team. A squad stands round its point 1.5 units out: the generic
  // point stands where the grass is four units deep, clear of the room and
  // the Wardens, so its squad stands on floor and walks to both. The
  // Wardens' point stands by their squad in the room: an offline game
  // takes it for the player's team, and the view starts there.
  struct Point {
    const char* type;
    std::int32_t team;
    Vec3 at;
  };
  for (const Point& p : {Point{SpawnPoint::typeSinglePlayer, 0, Vec3{64.0f, 0.25f, 64.0f}},
                         Point{SpawnPoint::typeGeneric, 0, Vec3{76.0f, 0.25f, 58.0f}},
                         Point{SpawnPoint::typeSpecificTeam, 1, Vec3{62.0f, 0.25f, 64.0f}},
                         Point{SpawnPoint::typeSpecificTeam, 2, Vec3{90.0f, 0.25f, 90.0f}}}) {
    auto* point = static_cast<SpawnPoint*>(SpawnPoint::classType.create(true));
    point->type = p.type;
    point->desiredTeam = p.team;
    point->position = p.at;
    point->updateMapPosition();
  }
  // Two lights: a lamp in the room that pulses, full and dark by turns,
  // and a night light by the water.
  for (const bool night : {false, true}) {
    auto* light = static_cast<Light*>(Light::classType.create(true));
    light->radius = night ? 6.0f : 4.0f;
    light->nightOnly = night;
    light->color1 = night ? ColorVector{0.5f, 0.6f, 1.0f} : ColorVector{1.0f, 0.85f, 0.6f};
    light->position = night ? Vec3{44.0f, 1.0f, 60.0f} : Vec3{63.0f, 1.5f, 63.0f};
    if (!night) {
      light->intensity = "az";
      light->rateOfChange = 400;
    }
    light->setNextEngineThink(0.0f);
    light->updateMapPosition();
  }
  placeSampleSwitches(world);
  placeSampleTraps(world);
  if (!placeSampleContainers(world)) return false;
  placeSampleCaptureFlags(world);
  placeSamplePeriphery(world);
  // The Wardens' squad in the room and the Raiders' pair outside, run by
  // their Controller.
  std::vector<Entity*> wardens;
  std::vector<Entity*> raiderPair;
  for (int i = 0; i < 4; ++i) {
    EntityHandle member = loadEntityFile("entities/sample_tribal.ent");
    Entity* entity = member.get();
    if (member.isNull()) return false;
    const bool raider = i >= 2;
    entity->playerIndex = raider ? 2 : 1;
    entity->displayName = raider ? "Raider" : "Warden";
    entity->position = raider ? Vec3{88.0f + static_cast<float>(i), 0.25f, 88.0f}
                              : Vec3{62.0f + 2.0f * static_cast<float>(i), 0.25f, 62.0f};
    entity->setNextEngineThink(0.0f);
    entity->updateMapPosition();
    (raider ? raiderPair : wardens).push_back(entity);
  }
  if (!equipSampleWardens(wardens)) return false;
  armSampleTraps(world, wardens.front()->handle);
  if (!prepareSampleRaiders(world, raiderPair)) return false;
  placeSampleBoobyTrap(world, raiderPair.front()->handle);
  if (!placeSampleRobotGuard(world)) return false;

  // The Raiders walk the four "patrol" waypoints round the yard in the
  // order of their indices, stored out of order; they look around at the
  // far corner and try the door by the near one.
  auto* raiders = static_cast<Controller*>(world.players[2].controller.get());
  raiders->controllerType = "Waypoints";
  raiders->moveTargetTag = "patrol";
  raiders->workingZone.name = "Yard";
  struct Patrol {
    std::int32_t index;
    Vec3 at;
    const char* action;
  };
  for (const Patrol& p :
       {Patrol{2, Vec3{96.0f, 0.25f, 96.0f}, "Look Around"},
        Patrol{0, Vec3{84.0f, 0.25f, 84.0f}, "Open Door"}, Patrol{3, Vec3{84.0f, 0.25f, 96.0f}, "None"},
        Patrol{1, Vec3{96.0f, 0.25f, 84.0f}, "None"}}) {
    auto* point = static_cast<WayPoint*>(WayPoint::classType.create(true));
    point->waypointIndex = p.index;
    char next[8];
    std::snprintf(next, sizeof next, "%d", static_cast<int>((p.index + 1) % 4));
    point->nextWaypointList = next;
    point->action = p.action;
    point->pauseTime = p.index == 2 ? 4.0f : 0.0f;
    point->tagName = "patrol";
    point->updateMarkerColour();
    point->position = p.at;
    point->updateMapPosition();
  }

  // A stack of scrap on the floor of the room, to pick up part of.
  auto* scrap = static_cast<Collectable*>(Collectable::classType.create(true));
  scrap->displayName = "Scrap";
  scrap->count = 12;
  scrap->weight = 0.5f;
  scrap->position = Vec3{60.5f, 0.25f, 66.0f};
  scrap->box = MapBox{0, 0, 0, 1, 1, 1};
  scrap->updateMapPosition();

  // The weapons and rounds of the armoury corner, lying on the floor.
  struct Placed {
    const char* file;
    Vec3 at;
  };
  for (const Placed& p :
       {Placed{sampleBallRounds, Vec3{61.5f, 0.25f, 60.5f}},
        Placed{samplePiercingRounds, Vec3{62.5f, 0.25f, 60.5f}},
        Placed{sampleGrenade, Vec3{63.5f, 0.25f, 60.5f}}, Placed{samplePistol, Vec3{64.5f, 0.25f, 60.5f}}}) {
    EntityHandle item = loadEntityFile(p.file);
    if (item.isNull()) return false;
    item.get()->position = p.at;
    item.get()->updateMapPosition();
  }

  placeSampleUsableItems(world);

  // The doors: a sensor door by the Wardens' spawn point, which opens while
  // a squad member stands near and closes once they leave; a door on the
  // grass that a switch tagged "sample_door" works; a rotating door whose
  // leaf swings aside.
  struct PlacedDoor {
    Entity::ClassType& type;
    const char* sprite;
    Vec3 at;
    const char* tag;
    bool sensor;
    const char* sounds;
  };
  for (const PlacedDoor& d :
       {PlacedDoor{Door::classType, sampleDoorSpritePath, Vec3{63.5f, 0.25f, 67.0f}, "", true, "powerDoor"},
        PlacedDoor{Door::classType, sampleDoorSpritePath, Vec3{66.0f, 0.25f, 59.0f}, "sample_door", false,
                   "woodenDoor"},
        PlacedDoor{RotatingDoor::classType, sampleRotatingDoorSpritePath, Vec3{58.5f, 0.25f, 59.0f}, "",
                   false, "metalDoor"}}) {
    auto* door = static_cast<Door*>(d.type.create(true));
    door->displayName = "Door";
    door->tagName = d.tag;
    door->sensorOpen = d.sensor;
    door->typeOfSounds = d.sounds;
    door->position = d.at;
    door->setSprite(d.sprite);
    door->updateMapPosition();
    door->updateGeometry();
  }
  placeSampleHazards(world);

  // The inventories the loaded characters made for themselves, replaced by
  // those of their files, go before the table is written.
  world.drainRemovalQueue();
  const bool written = world.writeMission(sampleMissionPath, nullptr, false, nullptr);
  destroyEveryEntity(world);
  return written;
}
