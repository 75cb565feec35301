#pragma once
// Mission and saved-game files built byte by byte from the file format, for
// every branch of the version table: the "<world>" header, the length word,
// a zlib stream made with zlib's own compress2 (default level, 15-bit
// window, memory level 8), and a body whose sections follow the table.
// Sections owned elsewhere stand in as their owners write them: the map
// section, the players and teams, the picture and the Entities section.

#include <zlib.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/image/image32.h"
#include "engine/image/image_zar.h"
#include "engine/map/map_manager.h"
#include "engine/stream/binary_stream.h"
#include "game/world/player.h"
#include "game/world/team.h"
#include "tests/support/byte_streams.h"
#include "tests/support/little_endian.h"

namespace mission_fixture {

using little_endian::ByteBuilder;

using byte_streams::writtenBytes;

// zlib's own compression of the bytes.
inline std::string deflated(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  const int result =
      compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION);
  if (result != Z_OK) return std::string();
  out.resize(size);
  return out;
}

// zlib's own inflation of a stream of known length.
inline std::string inflated(const std::string& stream, std::size_t length) {
  std::string out(length, '\0');
  uLongf size = static_cast<uLongf>(length);
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(stream.data()),
                 static_cast<uLong>(stream.size())) != Z_OK)
    return std::string();
  out.resize(size);
  return out;
}

// A map section of 2 × 2 regions with the map's own writer; its ambient
// colour tells it apart.
inline std::string mapSection() {
  MapManager map;
  map.setBounds(MapBox{0, 0, 0, 512, 0, 512});
  map.buildGrid();
  map.ambient = ColorVector{0.25f, 0.5f, 0.75f};
  map.setLimits(MapBox{16, 0, 16, 496, 0, 496});
  return writtenBytes([&](BOStream& out) { map.write(out, nullptr, 0, 200, 1000); });
}

// A 2 × 2 picture record.
inline std::string pictureRecord() {
  Image32* image = Image32::create(Point(2, 2));
  image->setPixel(Point(0, 0), Color32::rgb(200, 10, 10));
  image->setPixel(Point(1, 1), Color32::rgb(10, 200, 10));
  auto* zar = new ImageZAR(image, false);
  const std::string bytes = writtenBytes([&](BOStream& out) { zar->write(out); });
  zar->release();
  image->release();
  return bytes;
}

// An Entities section of an empty table: no classes, entry 0 only.
inline std::string emptyEntities() {
  return ByteBuilder().header("<entity_file>", 3).u32(0).u16(1).u16(0).u16(0).bytes();
}

inline std::string triggerSection() { return ByteBuilder().header("<TriggerManager>", 1).u32(0).bytes(); }

// The players of the fixture: the scenery, then a human on team 2 with
// colour 5, then computer sides.
inline std::vector<Player> fixturePlayers(std::size_t count) {
  std::vector<Player> players(count);
  players[0].name = "Scenery";
  if (count > 1) {
    players[1].name = "Hero";
    players[1].type = Player::typeHuman;
    players[1].team = 2;
    players[1].setup.colour = 5;
  }
  for (std::size_t i = 2; i < count; ++i) {
    players[i].name = "Side";
    players[i].type = Player::typeAI;
    players[i].team = 3;
  }
  return players;
}

// The nine teams: "No Team" out of use, team i named "Team i" in use, team
// 3 "Raiders" with role 1, team 5 out of use.
inline std::array<Team, 9> fixtureTeams() {
  std::array<Team, 9> teams;
  for (int i = 0; i < 9; ++i) teams[static_cast<std::size_t>(i)].name = ("Team " + std::to_string(i)).c_str();
  teams[0].name = "No Team";
  teams[0].inUse = 0;
  teams[3].name = "Raiders";
  teams[3].role = 1;
  teams[5].inUse = 0;
  return teams;
}

// The base and current alignment of the fixture, 81 distinct patterns.
inline std::int8_t baseAlignmentAt(int i, int j) { return static_cast<std::int8_t>((i * 9 + j) % 21 - 10); }
inline std::int8_t alignmentAt(int i, int j) { return static_cast<std::int8_t>((i * 7 + j * 3) % 21 - 10); }

struct Fixture {
  std::int32_t version = 59;
  bool savedGame = false;
  bool picture = true;
  std::size_t playerCount = 3;
  std::string entities = emptyEntities();
  std::string speechFile = "missions/sample/speech.txt";
  // A saved game's own head: the mission path and "<sgd>" (with "<SSG>"
  // when the game had a local host).
  std::string missionPath = "missions/sample.mission";
  std::string savedState;
};

// "<mph>" version 4 as the World writes it for the fixture's teams and
// players: the teams in use, the human players, game mode 1.
inline std::string multiplayerHeader(const Fixture& f) {
  ByteBuilder b;
  b.header("<mph>", 4);
  const std::array<Team, 9> teams = fixtureTeams();
  std::vector<int> inUse;
  for (int i = 1; i < 9; ++i)
    if (teams[static_cast<std::size_t>(i)].inUse != 0) inUse.push_back(i);
  b.u32(static_cast<std::uint32_t>(inUse.size()));
  for (int i : inUse) b.string(teams[static_cast<std::size_t>(i)].name.text());
  b.u32(static_cast<std::uint32_t>(inUse.size()));
  for (int i : inUse) b.i32(i);
  const bool human = f.playerCount > 1;
  b.u32(human ? 1 : 0);
  if (human) b.string("Hero");
  b.u32(human ? 1 : 0);
  if (human) b.i32(1);
  b.u32(human ? 1 : 0);
  if (human) b.i32(2);
  b.u32(human ? 1 : 0);
  if (human) b.i32(5);
  b.i32(1).i32(2).string(f.speechFile);
  return b.bytes();
}

inline void speechNode(ByteBuilder& b, std::uint8_t type, const char* name, const char* key,
                       const char* event) {
  b.header("<speech_node>", 3).u8(type).string(name);
  for (int i = 0; i < 6; ++i) b.string(i == 0 ? key : "").string("");
  b.string(event);
}

// The body of the version's table, every section present that the version
// carries.
inline std::string missionBody(const Fixture& f) {
  const std::int32_t v = f.version;
  ByteBuilder b;
  const std::string picture = f.picture ? std::string(1, '\1') + pictureRecord() : std::string(1, '\0');
  if (f.savedGame) {
    b.string(f.missionPath).raw(f.savedState);
  } else {
    if (v > 53) b.raw(multiplayerHeader(f));
    b.raw(mapSection());
    if (v > 51) b.raw(picture);
  }
  if (v >= 9 && v <= 24)
    b.header("<bbox>", 2).i32(-64).i32(0).i32(32).i32(960).i32(256).i32(1024).raw(std::string(12, 'x'));
  if (v >= 11) b.raw(f.entities);
  if (v >= 13 && v <= 50) b.raw(triggerSection());
  if (v >= 14) {
    b.u32(1).header("<world_zone>", 1).f32(1).f32(0.5f).f32(0).string("Gate");
    b.f32(1).f32(2).f32(3).f32(4).f32(5).f32(6);
  }
  if (v >= 15) {
    const std::size_t count = v >= 24 ? f.playerCount : 32;
    if (v >= 24) b.u32(static_cast<std::uint32_t>(count));
    for (const Player& player : fixturePlayers(count))
      b.raw(writtenBytes([&](BOStream& out) { player.write(out); }));
    for (const Team& team : fixtureTeams()) b.raw(writtenBytes([&](BOStream& out) { team.write(out); }));
  }
  if (v >= 16) {
    b.header("timerTableHeader", 2).u32(1).i64(5000).u32(1).string("clock");
    b.u32(1).i32(1).u32(1).i32(0).u32(1).i32(1);
    b.header("varTableHeader", 1).u32(1).string("door").u32(1).string("open");
  }
  if (v >= 22) {
    for (int i = 0; i < 9; ++i)
      for (int j = 0; j < 9; ++j) b.i8(baseAlignmentAt(i, j));
  } else if (v >= 17) {
    b.raw(std::string(1024, '\x55'));
  }
  if (v >= 18) {
    b.header("<speechList>", 1).u32(2);
    speechNode(b, 0, "chat", "line1", "");
    speechNode(b, 1, "talk", "line2", "talked");
  }
  if (v >= 19 && v != 58) b.string(f.speechFile);
  if (v >= 22) {
    for (int i = 0; i < 9; ++i)
      for (int j = 0; j < 9; ++j) b.i8(alignmentAt(i, j));
  } else if (v == 21) {
    b.raw(std::string(1024, '\x66'));
  }
  if (v >= 23) {
    b.u32(1).header("<mnob>", 2).i32(3).i32(4).string("bridge").i32(1).i32(1).i32(2);
    if (v < 52) b.raw(picture);
  }
  if (v > 50) b.raw(triggerSection());
  if (v > 52) b.u8(1).i32(14);
  if (v == 55 || v == 56) b.i32(2);
  return b.bytes();
}

// The file around a body: the header, the length from version 20, the
// body deflated from version 5.
inline std::string missionFile(std::int32_t version, const std::string& body) {
  ByteBuilder b;
  b.header("<world>", version);
  if (version >= 20) b.u32(static_cast<std::uint32_t>(body.size()));
  b.raw(version >= 5 ? deflated(body) : body);
  return b.bytes();
}

inline std::string missionFile(const Fixture& f) { return missionFile(f.version, missionBody(f)); }

// "<sgd>" of a version with known values (a turn group of two members
// from version 3 when withGroup), and the host's "<SSG>" after it when
// withHostClock.
inline std::string savedStateOfVersion(std::int32_t version, bool withGroup, bool withHostClock,
                                       std::int32_t nextFrameTick = 41) {
  ByteBuilder b;
  b.header("<sgd>", version)
      .f32(2.5f)
      .i32(35)
      .i32(20)
      .i32(777)
      .u32(0xDEADBEEFu)
      .f32(2.45f)
      .i64(123456)
      .i32(1);
  b.u8(1).u16(0).f32(0.25f).f32(0.5f).i64(3600000);
  if (version > 2) {
    b.u32(withGroup ? 1 : 0);
    if (withGroup) b.header("CT", 1).f32(4.5f).u32(2).u16(3).i16(7).u16(9).i16(-2);
  }
  if (version > 1) b.f32(10.0f).f32(0.0f).f32(20.0f);  // view centre
  if (version > 3) b.u8(1);                            // exit grids
  if (version > 4) {
    b.u32(2).string("Brief").string("Hero");
    b.u32(2).u32(1).string("Go north.").u32(2).string("Hello").string("Bye");
  }
  if (withHostClock) b.header("<SSG>", 1).f32(2.5f).f32(0.07f).f32(2.52f).i32(35).i32(nextFrameTick);
  return b.bytes();
}

inline std::string savedState(bool withHostClock, std::int32_t nextFrameTick = 41) {
  return savedStateOfVersion(5, false, withHostClock, nextFrameTick);
}

}  // namespace mission_fixture
