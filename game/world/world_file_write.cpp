// Writing missions and saved games as version 59: the body is built whole
// in memory, then the header, the length and the deflated body go to a
// file beside the target, which replaces the target only once every write,
// the end of the deflate stream and the flush succeeded.

#include "engine/file/compress_file.h"
#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/file/manager/file_path.h"
#include "engine/file/string_file.h"
#include "engine/gui/status.h"
#include "engine/image/image_zar.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/world/mission_body.h"
#include "game/world/world.h"

namespace {

// The deflating buffer.
constexpr std::int32_t deflateBufferSize = 65536;

// Makes the folder of a path and the folders above it, for a first save
// into "user/save/".
void makeFolders(const String& path) {
  String folder;
  splitPath(path, &folder, nullptr, nullptr);
  if (folder.isEmpty() || fileManager.exists(folder)) return;
  makeFolders(folder);
  fileManager.mkdir(folder);
}

// Header, length and body into the file; false when any write fell short.
bool writeFile(File& file, const String& body) {
  BOStream output(true, &file);
  BinaryHeader(World::missionTag, World::missionVersion).write(output);
  if (output.failed()) return false;
  // The compressed body puts the length word down itself.
  auto* compressor = new CompressFile;
  bool written = compressor->open(&file, deflateBufferSize);
  if (written) {
    const auto length = static_cast<std::int32_t>(body.length());
    written = compressor->write(body.text(), length) == length;
    // The end of the deflate stream and the length word.
    written = compressor->flush() == 0 && written;
    compressor->close();
  }
  compressor->release();
  return written && file.flush() == 0;
}

}  // namespace

bool World::writeMultiplayerHeader(BOStream& output) {
  MultiplayerHeader& header = multiplayerHeader;
  header.teamNames.clear();
  header.teamNumbers.clear();
  for (int i = 1; i < teamCount; ++i) {
    const Team& team = teams[static_cast<std::size_t>(i)];
    if (team.inUse == 0) continue;
    header.teamNames.push_back(team.name);
    header.teamNumbers.push_back(i);
  }
  header.playerNames.clear();
  header.playerNumbers.clear();
  header.playerTeams.clear();
  header.playerSetupWords.clear();
  for (std::size_t i = 0; i < players.size(); ++i) {
    const Player& player = players[i];
    if (!player.isHuman()) continue;
    header.playerNames.push_back(player.name);
    header.playerNumbers.push_back(static_cast<std::int32_t>(i));
    header.playerTeams.push_back(player.team);
    // The setup block's last word.
    header.playerSetupWords.push_back(player.setup.colour);
  }
  return header.write(output);
}

bool World::writeBody(BOStream& output, Status* progress, bool isSavedGame, FrameClient* client) {
  if (isSavedGame) {
    output << currentMissionPath;
    writeSavedState(output, client);
  } else {
    if (!writeMultiplayerHeader(output)) return false;
    if (!map_.write(output, progress, 0, 200, 1000)) return false;
    const auto* picture = dynamic_cast<const ImageZAR*>(missionPicture.get());
    output << (picture != nullptr);
    if (picture != nullptr) picture->write(output);
  }
  Status silent;
  if (!writeEntities(output, progress != nullptr ? *progress : silent)) return false;
  output << static_cast<std::uint32_t>(zones.size());
  for (const Zone& zone : zones) zone.write(output);
  if (output.failed()) return false;

  output << static_cast<std::uint32_t>(players.size());
  for (const Player& player : players)
    if (!player.write(output)) return false;
  for (const Team& team : teams)
    if (!team.write(output)) return false;
  if (isSavedGame) {
    timers.write(output);
  } else {
    // A mission carries no clock: it is read with the clock at its start,
    // so its running timers are written as from there and read as they
    // stand now.
    TimerTable fromStart = timers;
    fromStart.followClock(gameTime, startGameTime);
    fromStart.write(output);
  }
  variables.write(output);
  for (const auto& row : baseAlignment) output.write(row.data(), teamCount);
  if (!writeSpeechList(output)) return false;
  output << multiplayerHeader.speechFile;
  for (const auto& row : alignment) output.write(row.data(), teamCount);
  output << static_cast<std::uint32_t>(objectives.size());
  for (const MinimapObjective& objective : objectives) objective.write(output);
  triggers.write(output);
  output << useStartHour << startHour;
  return !output.failed();
}

bool World::writeMission(const String& path, Status* progress, bool isSavedGame, FrameClient* client) {
  return writeMission(path, progress, isSavedGame, client, maxMissionBodySize);
}

bool World::writeMission(const String& path, Status* progress, bool isSavedGame, FrameClient* client,
                         std::int64_t bodyLimit) {
  const SavedGameScope savedGame(isSavedGame);
  // The whole body first: a section that cannot be written leaves the
  // file alone.
  auto* memory = new StringFile;
  bool built = false;
  {
    BOStream body(true, memory);
    built = writeBody(body, progress, isSavedGame, client);
  }
  const String bytes = memory->string();
  memory->release();
  if (!built) return false;
  // A body the reader refuses would make a save that cannot be loaded, in
  // place of one that could.
  if (bytes.length() > bodyLimit) {
    reportWarning("world-file", __LINE__, "Mission body too large (%lld bytes, at most %lld) for file (%s)",
                  static_cast<long long>(bytes.length()), static_cast<long long>(bodyLimit), path.text());
    return false;
  }

  // Written aside and put in place only when whole: a failed save keeps
  // the one that was there.
  makeFolders(path);
  const auto write = [&bytes](File& file) { return writeFile(file, bytes); };
  bool opened = false;
  if (fileManager.writeReplacing(path, write, &opened)) return true;
  if (!opened)
    reportWarning("world-file", __LINE__, "Failed to open file (%s) for write", path.text());
  else
    reportWarning("world-file", __LINE__, "Failed to write file (%s)", path.text());
  return false;
}
