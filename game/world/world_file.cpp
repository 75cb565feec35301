// Reading mission and saved-game files: the "<world>" header, the body
// brought into memory by its version's layout, the sections in their order
// with every version's differences, the post-load pass, the mission brief,
// and the lobby's header-only read.
//
//   "<world>" 0 version 0      versions 1 to 59
//   u32 L                      from version 20: the inflated body's length
//   body                       from version 5 a zlib stream, else plain
//
// A mission's body: "<mph>" (from 54), the map, the minimap picture (from
// 52), then the sections readSections reads. A saved game's body: the
// mission's path, "<sgd>" with the host's "<SSG>", then the same sections.

#include <array>
#include <vector>

#include "common/language.h"
#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/file/manager/file_path.h"
#include "engine/file/ram_file.h"
#include "engine/file/uncompress_file.h"
#include "engine/gui/status.h"
#include "engine/image/image_zar.h"
#include "engine/report/error_record.h"
#include "engine/report/exception.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/entity.h"
#include "game/world/mission_body.h"
#include "game/world/stream_counts.h"
#include "game/world/world.h"

namespace {

// The oldest layouts of the version table.
constexpr std::int32_t firstCompressed = 5;
constexpr std::int32_t firstWithLength = 20;
constexpr std::int32_t firstWithHeaderAndPicture = 50;
constexpr std::int32_t alignmentBytes = World::teamCount * World::teamCount;
// The old alignment blocks that are skipped.
constexpr std::int32_t oldAlignmentBytes = 1024;
// Old files before counted players: exactly this many records.
constexpr std::uint32_t oldPlayerCount = 32;
// A player takes hundreds of bytes where its least record takes a few
// dozen, so a count that only the bytes left bound could claim tens of
// gigabytes from a body of one.
constexpr std::uint32_t maxPlayerCount = World::maxPlayers;
// The least bytes of the counted records: a header (the tag, a digit and
// two zero bytes) and the fixed fields.
constexpr std::int64_t minZoneSize = 12 + 3 + 12 + minStringSize + 24;
constexpr std::int64_t minPlayerSize = 8 + 3 + minStringSize;
constexpr std::int64_t minObjectiveSize = 6 + 3 + 8 + minStringSize + 8;

bool validVersion(const BinaryHeader& header) {
  return header.tag == World::missionTag && header.version >= 1 && header.version <= World::missionVersion;
}

void readAlignment(BIStream& input, World::AlignmentTable& table) {
  std::array<std::int8_t, alignmentBytes> bytes{};
  input.read(bytes.data(), alignmentBytes);
  if (input.failed()) return;
  for (int i = 0; i < alignmentBytes; ++i) table[i / World::teamCount][i % World::teamCount] = bytes[i];
}

void skipBytes(BIStream& input, std::int32_t count) {
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(count));
  input.read(scratch.data(), count);
}

// The base alignment of files before it was stored: allies on the
// diagonal, team 0 included.
void oldBaseAlignment(World::AlignmentTable& table) {
  for (auto& row : table) row.fill(0);
  for (int team = 0; team < World::teamCount; ++team) table[team][team] = 10;
  table[0][0] = 0;
}

// The picture section: a presence byte and an "ImageZAR" record.
void readPicture(BIStream& input, ObjectRef& picture) {
  bool present = false;
  input >> present;
  if (!present || input.failed()) {
    picture.reset();
    return;
  }
  auto* image = new ImageZAR;
  image->read(input);
  picture.reset(image);
}

}  // namespace

String World::formatMissionReadError(const String& section, const String& path, std::int32_t number) {
  String text = language.errorText(String("mission_read") + section);
  text.replaceAll("<file>", path);
  if (number != -1) {
    String digits;
    String::format(digits, "%d", number);
    text.replaceAll("<num>", digits);
  }
  reportWarning("world-file", __LINE__, "%s", text.text());
  return text;
}

void World::failSection(BIStream& input, const char* section, std::int32_t number) {
  input.setState(Stream::fail);
  throw XMissionRead(formatMissionReadError(section, readingPath_, number));
}

// ---- Loading.

void World::loadMission(const String& path, bool readContents, Status* progress, bool isSavedGame,
                        FrameClient* client) {
  currentMissionPath = path;
  readingPath_ = path;
  const SavedGameScope savedGame(isSavedGame);
  map_.mapReady = 0;
  File* opened = fileManager.open(path, fileMode::read);
  if (opened == nullptr) throw XMissionRead(formatMissionReadError("Open", path, -1));
  ObjectRef file(opened);
  readFailure_ = nullptr;
  // A World that stopped half-way must not start: a failed header or saved
  // state throws too.
  if (!readMission(opened, readContents, progress, isSavedGame, client))
    throw XMissionRead(formatMissionReadError(readFailure_ != nullptr ? readFailure_ : "Header", path, -1));

  const String& speechFile = speechFileName();
  if (singlePlayer != 0 && !speechFile.isEmpty() && !isSavedGame) {
    std::vector<String> keys;
    speechDictionary.getKeys(keys);
    for (const String& key : keys) {
      if (key.find("MISSION_") < 0 || key.find("_BRIEF") < 0) continue;
      const String text = speechDictionary.Find(key);
      if (!text.isEmpty()) {
        addBrief("Brief", text);
        String folder;
        String name;
        splitPath(speechFile, &folder, &name, nullptr);
        const String voice = makePath(folder, name + "_BRIEF", "mp3");
        if (FileManager::acceptDataPath(voice, "brief voice")) playVoice(voice);
      }
      break;
    }
  }
  map_.mapReady = 1;
}

bool World::readMission(File* file, bool readContents, Status* progress, bool isSavedGame,
                        FrameClient* client) {
  BIStream header(true, file);
  BinaryHeader fileHeader;
  fileHeader.read(header);
  if (!validVersion(fileHeader)) failSection(header, "Header");
  if (fileHeader.version < firstWithHeaderAndPicture)
    return readMissionOld(fileHeader.version, file, readContents, progress, isSavedGame, client);
  return readBody(fileHeader.version, file, readContents, progress, isSavedGame, client);
}

bool World::readMissionOld(std::int32_t version, File* file, bool readContents, Status* progress,
                           bool isSavedGame, FrameClient* client) {
  return readBody(version, file, readContents, progress, isSavedGame, client);
}

bool World::readBody(std::int32_t version, File* file, bool readContents, Status* progress, bool isSavedGame,
                     FrameClient* client) {
  std::vector<std::uint8_t> body;
  bool whole = false;
  if (version >= firstWithLength)
    whole = inflateMissionBody(*file, body);
  else if (version >= firstCompressed)
    whole = inflateUnsizedMissionBody(*file, body);
  else
    whole = readPlainMissionBody(*file, body);
  auto* memory = new RamFile;
  memory->open(body.data(), static_cast<std::int32_t>(body.size()));
  BIStream input(false, memory);
  if (!whole) failSection(input, "Header");

  reset();
  // The reset leaves the turn order and the briefs to the file: a saved
  // game reads its own, a mission starts without. None of a game played
  // before in this World may stay: its turn groups name that game's
  // characters by handles the new table gives out again, and its turn mode
  // would keep the new mission's combat from ever starting.
  turnMode = 0;
  turnGroups.clear();
  currentTurnGroup = 0;
  briefKeys.clear();
  briefLines.clear();
  // A trigger mine of that game leaves the list only when it is disarmed,
  // not when the game is torn down: its handle would name the new entity
  // at its entry, which a radio of its frequency would set off. The new
  // game's armed mines register themselves as they are read.
  triggerMines.clear();
  // The exit grids are the game's too (scripts switch them, a saved game
  // stores them); the map's reset keeps them.
  exitGridsOn(false);
  Status silent;
  if (!readHead(input, version, progress, isSavedGame, client)) return false;
  if (!readContents) return true;
  readSections(input, version, progress != nullptr ? *progress : silent, isSavedGame);

  postLoadEntities();
  return true;
}

void World::postLoadEntities() {
  // The claims end with the pass, however it ends: an entity file loaded
  // later in the game runs its own postLoad, and drops nothing it holds.
  struct ClaimPass {
    World& world;
    explicit ClaimPass(World& w) : world(w) {
      world.heldItemClaims.assign(world.entities.size(), false);
      world.claimingHeldItems = true;
    }
    ~ClaimPass() {
      world.claimingHeldItems = false;
      world.heldItemClaims.clear();
    }
    ClaimPass(const ClaimPass&) = delete;
    ClaimPass& operator=(const ClaimPass&) = delete;
  } claims(*this);
  // Entities made by a postLoad may grow the table: its size is read anew.
  // One that the read destroyed (an owned entity an override replaced)
  // waits for deletion and must register nothing.
  for (std::size_t i = 1; i < entities.size(); ++i) {
    Entity* entity = entities[i].entity;
    if (entity != nullEntity && entity->pendingRemoval == 0) entity->postLoadOnce();
  }
}

bool World::claimHeldItem(EntityHandle item) {
  if (!claimingHeldItems || !item.isValid()) return true;
  if (item.index >= heldItemClaims.size()) heldItemClaims.resize(item.index + 1, false);
  if (heldItemClaims[item.index]) return false;
  heldItemClaims[item.index] = true;
  return true;
}

bool World::readHead(BIStream& input, std::int32_t version, Status* progress, bool isSavedGame,
                     FrameClient* client) {
  if (isSavedGame) {
    String missionPath;
    input >> missionPath;
    if (input.failed()) failSection(input, "SavedState");
    // A saved game may come from anybody: the mission it names must lie in
    // the data folders.
    if (!FileManager::acceptDataPath(missionPath, "saved game's mission")) failSection(input, "Open");
    const String savedGamePath = readingPath_;
    // The mission's header, map and picture; the rest comes from here.
    loadMission(missionPath, false, progress, false, nullptr);
    readingPath_ = savedGamePath;
    // Ready only once the saved game is read too. The mission's load put
    // the saved game's form of the records back as it ended.
    map_.mapReady = 0;
    if (!readSavedState(input, client)) {
      readFailure_ = "SavedState";
      return false;
    }
  } else {
    if (version > 53 && !readMultiplayerHeader(input, multiplayerHeader)) {
      readFailure_ = "Header";
      return false;
    }
    // The map section's own header picks its layout: the map's reader
    // hands the old ones (below version 50 of the section) to its old
    // reader.
    if (!map_.read(input, progress, 0, version >= firstWithHeaderAndPicture ? 200 : 1000, 1000))
      failSection(input, "Manager");
    if (version > 51) readPicture(input, missionPicture);
  }

  if (version >= 9 && version <= 24) {
    // The old bounding box: a header that is not compared, six int32 of
    // which four give the map's horizontal extent, and 12 bytes more.
    BinaryHeader boxHeader;
    boxHeader.read(input);
    std::int32_t a[6] = {};
    for (std::int32_t& value : a) input >> value;
    skipBytes(input, 12);
    if (input.failed()) failSection(input, "Manager");
    // The grid the map section built stays as it is (a mission written
    // back stores that one); only the extent the whole-map zone spans
    // changes.
    map_.extent = MapManager::Limits{static_cast<float>(a[0]) * 0.25f, static_cast<float>(a[2]) * 0.25f,
                                     static_cast<float>(a[3]) * 0.25f, static_cast<float>(a[5]) * 0.25f};
  }
  return true;
}

void World::readSections(BIStream& input, std::int32_t version, Status& progress, bool isSavedGame) {
  if (version >= 11 && !readEntities(input, !isSavedGame, progress)) failSection(input, "Entities");
  if (version >= 13 && version <= 50 && !triggers.read(input)) failSection(input, "Triggers");

  if (version >= 14) {
    std::uint32_t n = 0;
    if (!readCount(input, n, minZoneSize)) failSection(input, "Zones");
    zones.clear();
    zones.resize(n);
    // A record of another tag leaves the stream good but at the wrong
    // place: the section is damaged, not the one after it.
    for (Zone& zone : zones)
      if (!zone.read(input)) failSection(input, "Zones");
  }

  if (version >= 15) {
    std::uint32_t n = oldPlayerCount;
    if (version >= 24 && (!readCount(input, n, minPlayerSize) || n > maxPlayerCount))
      failSection(input, "Players");
    players.resize(n);
    for (std::uint32_t i = 0; i < n; ++i)
      if (!players[i].read(input)) failSection(input, "Players", static_cast<std::int32_t>(i));
    for (int i = 0; i < teamCount; ++i)
      if (!teams[static_cast<std::size_t>(i)].read(input)) failSection(input, "Teams", i);
  }

  if (version >= 16) {
    if (!timers.read(input)) failSection(input, "Timer");
    if (!variables.read(input)) failSection(input, "Vars");
  }

  if (version >= 22) {
    readAlignment(input, baseAlignment);
    if (input.failed()) failSection(input, "Align");
  } else {
    if (version >= 17) {
      skipBytes(input, oldAlignmentBytes);
      if (input.failed()) failSection(input, "Align");
    }
    oldBaseAlignment(baseAlignment);
  }

  if (version >= 18 && !readSpeechList(input)) failSection(input, "Speech");
  if (version >= 19) {
    if (version != 58) input >> multiplayerHeader.speechFile;
    loadSpeechFiles(multiplayerHeader.speechFile);
  }

  if (version >= 22) {
    readAlignment(input, alignment);
  } else {
    if (version == 21) skipBytes(input, oldAlignmentBytes);
    resetAlignment();
  }

  if (version >= 23) {
    std::uint32_t n = 0;
    if (!readCount(input, n, minObjectiveSize)) failSection(input, "Objectives");
    objectives.assign(n, MinimapObjective());
    for (MinimapObjective& objective : objectives)
      if (!objective.read(input)) failSection(input, "Objectives");
    if (version < 52) readPicture(input, missionPicture);
  }
  if (version > 50 && !triggers.read(input)) failSection(input, "Triggers");
  if (version > 52) input >> useStartHour >> startHour;
  if (version == 55 || version == 56) input >> multiplayerHeader.gameMode;
}

bool World::readMultiplayerHeader(BIStream& input, MultiplayerHeader& header) { return header.read(input); }

bool World::readMissionHeader(const String& path, MultiplayerHeader& header) {
  header.clear();
  File* opened = fileManager.open(path, fileMode::read);
  if (opened == nullptr) return false;
  ObjectRef file(opened);
  BIStream input(true, opened);
  BinaryHeader fileHeader;
  fileHeader.read(input);
  if (!validVersion(fileHeader) || fileHeader.version <= 53) return false;
  // The record comes first in the body: only its bytes are inflated, but
  // its counts are bounded by the length the body claims, so that length
  // passes the full load's check.
  UncompressFile* inflater = openMissionBody(*opened);
  if (inflater == nullptr) return false;
  BIStream body(false, inflater);
  return header.read(body);
}
