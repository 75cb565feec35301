/*
 * Loads a mission or a saved game into a World of its own and prints what that World then holds.
 * runMission leaves the switches and the mount to runFileDumpCommand, which calls runDump. There
 * the global tables are set up, theWorld is pointed at the new World, the file is loaded, and only
 * then do the print functions run, so a load that throws prints none of the sections. They read
 * the loaded World, except printHeader, which opens the file a second time. The former theWorld is
 * put back at the end.
 */
#include "tools/keztool/mission_command.h"

#include <cstdio>
#include <memory>
#include <string>

#include "common/language.h"
#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/file/manager/file_path.h"
#include "engine/image/image.h"
#include "engine/report/exception.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/core/game_data.h"
#include "game/entity/entity.h"
#include "game/net/server.h"
#include "game/world/frame_source.h"
#include "game/world/world.h"
#include "tools/keztool/game_mount.h"
#include "tools/keztool/quoted_text.h"

namespace {

constexpr const char* usageText =
    "usage: keztool mission [-path FOLDERS]... dump FILE\n"
    "  reads FILE with the World's own mission reader through the game's file\n"
    "  manager (each -path folder, then its *.kez archives, then \"core\"); a\n"
    "  file with the extension \"sav\" is read as a saved game, its mission\n"
    "  first. Prints the header, the version, the body's length L and every\n"
    "  section with its counts and names; a file that does not read gives the\n"
    "  reader's message on standard error and exit code 1, and so does one\n"
    "  the reader warned about (the warnings go to standard error)\n";

// Handed to runFileDumpCommand as the answer to a line it cannot use; 2 differs from the 1 that
// runDump gives for a bad file.
int usage() {
  std::fputs(usageText, stderr);
  return 2;
}

// A host that notes the next frame of the clock record it read (0 when the
// saved game has none: the frames then resume without one).
class DumpHost : public Server {
 public:
  // The value is passed on unchanged, so the load goes as with a plain Server; the copy is there
  // for printSavedState to read later.
  std::int32_t readClock(BIStream& input) override { return recordNext = Server::readClock(input); }
  std::int32_t recordNext = 0;
};

// The session of a saved game: a client whose local host takes the saved
// host clock.
class DumpClient : public FrameClient {
 public:
  // Neither call does anything: the client is there to offer its host during the load, not to run
  // the game.
  bool update() override { return false; }
  bool runFrames() override { return false; }
  // The client keeps ownership; the pointer is good only as long as the client lives.
  FrameHost* localHost() const override { return host_.get(); }
  // The next frame of the saved game's clock record, 0 for none.
  std::int32_t recordNext() const { return host_->recordNext; }

 private:
  std::unique_ptr<DumpHost> host_ = std::make_unique<DumpHost>();
};

// Points into the String, so the result must be used before the String goes. A temporary passed in
// lasts until the end of the full expression, which is enough for a single print call.
const char* text(const String& s) { return s.text(); }

// The file's own header and length word, as they stand.
void printHeader(const char* path) {
  File* file = fileManager.open(path, fileMode::read);
  // Left silently, without a header line; runDump calls this only after the same path has been
  // loaded.
  if (file == nullptr) return;
  BIStream input(false, file);
  BinaryHeader header;
  header.read(input);
  std::printf("header %s version %d", quoted(header.tag).c_str(), header.version);
  // The length word is looked for from version 20 on: a version 19 file prints no length. When the
  // file ends before the word, the length is left out as well.
  if (header.version >= 20) {
    std::uint32_t length = 0;
    input >> length;
    if (!input.failed()) std::printf(" length %u", length);
  }
  std::printf("\n");
}

// One line per row. The int8_t values are promoted to int in the call, so they print as signed
// numbers and not as characters.
void printAlignment(const char* name, const World::AlignmentTable& table) {
  std::printf("%s\n", name);
  for (const auto& row : table) {
    std::printf(" ");
    for (std::int8_t value : row) std::printf(" %d", value);
    std::printf("\n");
  }
}

void printHeaderRecord(const MultiplayerHeader& h) {
  std::printf("<mph> valid %u gameMode %d reserved %d speechFile %s\n", h.valid, h.gameMode, h.reserved,
              quoted(h.speechFile).c_str());
  std::printf("  teams %zu:", h.teamNames.size());
  // teamNumbers is indexed by the position in teamNames; the three player lists below follow
  // playerNames in the same way.
  for (std::size_t i = 0; i < h.teamNames.size(); ++i)
    std::printf(" %d %s", h.teamNumbers[i], quoted(h.teamNames[i]).c_str());
  std::printf("\n  players %zu:", h.playerNames.size());
  for (std::size_t i = 0; i < h.playerNames.size(); ++i)
    std::printf(" %d %s team %d word %d", h.playerNumbers[i], quoted(h.playerNames[i]).c_str(),
                h.playerTeams[i], h.playerSetupWords[i]);
  std::printf("\n");
}

// Called for saved games only. The clock's next frame comes from the client, whose host caught it
// during the load; the rest is read from the World and the global mission path.
void printSavedState(World& world, const DumpClient& client) {
  std::printf("<sgd> mission %s tick %d frame %d seed %d random %u tickTime %g gameTime %lld turnMode %d\n",
              quoted(currentMissionPath).c_str(), world.tickCount, world.frameCount, world.baseSeed,
              world.random.seed(), static_cast<double>(world.tickTime),
              static_cast<long long>(world.gameTime), world.turnMode);
  std::printf("  turn groups %zu current %u\n", world.turnGroups.size(), world.currentTurnGroup);
  for (const TurnGroup& group : world.turnGroups) {
    std::printf("    group initiative %g members", static_cast<double>(group.initiative));
    for (const EntityHandle& h : group.members) std::printf(" %u/%d", h.index, h.serial);
    std::printf("\n");
  }
  const Vec3 centre = world.mapManager().projection.centre();
  std::printf("  view %g %g %g exitGrids %u\n", static_cast<double>(centre.x), static_cast<double>(centre.y),
              static_cast<double>(centre.z), world.exitGridsAreOn() ? 1u : 0u);
  std::printf("  briefs %zu\n", world.briefKeys.size());
  // The count above is that of the keys, while the loop stops at the shorter list: 3 keys with 2
  // sets of lines print "briefs 3" and two entries.
  for (std::size_t i = 0; i < world.briefKeys.size() && i < world.briefLines.size(); ++i)
    std::printf("    brief %s lines %zu\n", quoted(world.briefKeys[i]).c_str(), world.briefLines[i].size());
  // The string built here is a temporary that lives until printf returns, so its c_str() stays
  // good for the call.
  std::printf("<SSG> %s\n",
              client.recordNext() != 0 ? ("next frame " + std::to_string(client.recordNext())).c_str() : "none");
}

void printSections(World& world) {
  MapManager& map = world.mapManager();
  std::printf("map bounds %d %d %d %d tiles %zu regions %zu groups %zu\n", map.bounds.x0, map.bounds.z0,
              map.bounds.x1, map.bounds.z1, map.tileNames.size(), map.grid.size(), map.groups.size());
  // The cast gives null both when there is no picture and when the object is not an Image; both
  // print "none".
  const auto* picture = dynamic_cast<const Image*>(world.missionPicture.get());
  if (picture != nullptr)
    std::printf("picture %d x %d\n", picture->width(), picture->height());
  else
    std::printf("picture none\n");

  // Free entries hold the shared nullEntity instead of a null pointer, so that is what they are
  // compared with. 10 entries of which 6 hold it print as "entries 10 live 4".
  std::size_t live = 0;
  for (const World::EntityEntry& entry : world.entities)
    if (entry.entity != world.nullEntity) ++live;
  std::printf("entities entries %zu live %zu\n", world.entities.size(), live);
  // Starts at 1, so entry 0 is not listed. The others keep their index in the table, and free ones
  // leave gaps in the numbers.
  for (std::size_t i = 1; i < world.entities.size(); ++i) {
    Entity* entity = world.entities[i].entity;
    if (entity == world.nullEntity) continue;
    std::printf("  entity %zu %s %s\n", i, quoted(entity->getClassType().getName()).c_str(),
                quoted(entity->internalName).c_str());
  }

  std::printf("zones %zu\n", world.zones.size());
  for (const Zone& z : world.zones)
    std::printf("  zone %s %g %g %g to %g %g %g\n", quoted(z.name).c_str(), static_cast<double>(z.minimum.x),
                static_cast<double>(z.minimum.y), static_cast<double>(z.minimum.z),
                static_cast<double>(z.maximum.x), static_cast<double>(z.maximum.y),
                static_cast<double>(z.maximum.z));
  std::printf("players %zu\n", world.players.size());
  for (std::size_t i = 0; i < world.players.size(); ++i) {
    const Player& p = world.players[i];
    std::printf("  player %zu %s type %d team %u squad %zu\n", i, quoted(p.name).c_str(), p.type, p.team,
                p.squad.size());
  }
  std::printf("teams %d\n", World::teamCount);
  // The table has a fixed size, so unused teams are listed too; inUse tells them apart.
  for (int i = 0; i < World::teamCount; ++i) {
    const Team& t = world.teams[static_cast<std::size_t>(i)];
    std::printf("  team %d %s inUse %u role %d\n", i, quoted(t.name).c_str(), t.inUse, t.role);
  }
  std::printf("timers %zu\n", world.timers.size());
  // A timer is spread over parallel lists that share one index, and so is a variable below.
  for (std::size_t i = 0; i < world.timers.size(); ++i)
    std::printf("  timer %s value %lld countsDown %d stopped %d shown %d\n",
                quoted(world.timers.names[i]).c_str(), static_cast<long long>(world.timers.values[i]),
                world.timers.countsDown[i], world.timers.stopped[i], world.timers.shown[i]);
  std::printf("variables %zu\n", world.variables.size());
  for (std::size_t i = 0; i < world.variables.size(); ++i)
    std::printf("  variable %s = %s\n", quoted(world.variables.names[i]).c_str(),
                quoted(world.variables.values[i]).c_str());
  printAlignment("base alignment", world.baseAlignment);
  std::printf("speech nodes %zu\n", world.speechNodes.size());
  for (const SpeechNode& node : world.speechNodes) {
    std::printf("  %s %s event %s keys", node.type == SpeechNode::speechNode ? "speech" : "chat",
                quoted(node.name).c_str(), quoted(node.event).c_str());
    // Empty keys are passed over, so a node without any ends its line at "keys".
    for (const String& key : node.lineKeys)
      if (!key.isEmpty()) std::printf(" %s", quoted(key).c_str());
    std::printf("\n");
  }
  std::printf("speech file %s\n", quoted(world.speechFileName()).c_str());
  printAlignment("alignment", world.alignment);
  std::printf("objectives %zu\n", world.objectives.size());
  for (const MinimapObjective& o : world.objectives)
    std::printf("  objective %s at %d %d size %d status %d number %d\n", quoted(o.titleKey).c_str(), o.x, o.y,
                o.size, o.status, o.number);
  std::printf("triggers %u\n", world.triggers.triggerCount());
  std::printf("start hour %u %d\n", world.useStartHour, world.startHour);
}

int runDump(const char* path) {
  String extension;
  splitPath(path, nullptr, nullptr, &extension);
  // caseSensitive is a count shared by all Strings. Lowered around this one comparison, it lets
  // "SAV" match as well as "sav"; it has to be raised again straight after, or later comparisons
  // would be affected.
  --String::caseSensitive;
  const bool savedGame = extension.compare("sav") == 0;
  ++String::caseSensitive;

  // The World's own: its tables for the entities, its texts for the errors.
  gameData.create();
  language.localeFolder = "locale";
  // theWorld only borrows the new World, which the unique_ptr owns. It is set before the load so
  // that code reaching the World through the global finds this one, and the former value is kept
  // for the end.
  World* saved = theWorld;
  auto world = std::make_unique<World>();
  theWorld = world.get();
  // Read as a game played alone reads it: only then do the inventories
  // (of containers and characters) list the stacks stored with them, which
  // would otherwise be left over, owned by nobody, when the World goes.
  world->singlePlayer = 1;
  // Made outside the try block, so it is still there when the World is destroyed below.
  DumpClient client;
  int status = 0;
  try {
    // Noted before the load, since the warnings that matter here are the reader's.
    const int warningsBefore = reportedWarnings();
    world->loadMission(path, true, nullptr, savedGame, &client);
    printHeader(path);
    std::printf("kind %s\n", savedGame ? "saved game" : "mission");
    if (savedGame) printSavedState(*world, client);
    printHeaderRecord(world->multiplayerHeader);
    printSections(*world);
    // Flushed before the checks, so that the dump comes ahead of their messages. Warnings are told
    // first; a failed output is named only when there were none, and either gives status 1.
    const bool delivered = streamDelivered(stdout);
    // The reader leaves out what it warns about (an entity it cannot make,
    // a record it repairs) and reads on: what was shown is not all the file
    // holds.
    if (toldShownWithWarnings("mission", path, warningsBefore)) {
      status = 1;
    } else if (!delivered) {
      std::fprintf(stderr, "keztool mission: cannot write standard output for %s\n", path);
      status = 1;
    }
  } catch (const XMissionRead& error) {
    // The message's words come from the language tables, which a mod may
    // replace.
    std::fprintf(stderr, "keztool mission: %s\n", reportText(text(error.message())).c_str());
    status = 1;
  }
  // The computer sides' Controllers go with their players, not as leaks.
  for (Player& player : world->players) player.reset();
  // theWorld still names this World while it is being destroyed; the former pointer goes back only
  // afterwards.
  world.reset();
  theWorld = saved;
  return status;
}

}  // namespace

// All the line handling is shared: runFileDumpCommand reads the switches, mounts, calls runDump
// with FILE and flushes the log.
int runMission(std::span<char*> args) { return runFileDumpCommand(args, usage, runDump); }
