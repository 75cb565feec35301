// What characters say: the speech texts, the line choice on the World's
// generator, floating chat lines, spoken lines with their voices, and the
// briefs every spoken line is kept in.

#include <optional>
#include <vector>

#include "common/language.h"
#include "common/options.h"
#include "engine/file/manager/file_manager.h"
#include "engine/file/manager/file_path.h"
#include "engine/sound/channel_record.h"
#include "engine/sound/sound_manager.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/entity.h"
#include "game/world/name_compare.h"
#include "game/world/stream_counts.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"

namespace {

constexpr const char* genericSpeechPath = "locale/game/generic_mission.txt";
// Opaque white, alpha first: the colour of floating lines.
constexpr std::uint32_t floatingTextColour = 0xFFFFFFFFu;
constexpr const char* sleepingText = "ZZzzz";
// The least bytes of a speech node of any version: its tag and two zero
// bytes (a version without digits reads as the oldest), the type and the
// thirteen String lengths of a version-1 node, which has no node event.
constexpr std::int64_t minSpeechNodeSize = 13 + 2 + 1 + 13 * minStringSize;

// Appends the name unless out holds it already, letter case ignored.
void appendDistinct(std::vector<String>& out, const String& name) {
  for (const String& known : out)
    if (equalIgnoringCase(known, name)) return;
  out.push_back(name);
}

}  // namespace

std::function<void(const String& path)> World::playVoice = [](const String& path) {
  soundManager.playSound(speechChannelId, path, false, speechSoundType);
};

// ---- The speech texts.

void World::loadSpeechFiles(const String& name) {
  if (!name.isEmpty()) multiplayerHeader.speechFile = name;
  const String& file = multiplayerHeader.speechFile;
  speechDictionary.clear();
  // Dictionary::Find answers the first entry of a key: the mission's file
  // goes in first so that its texts win over the generic ones.
  bool loaded = false;
  // An empty name is a mission without texts of its own, not a path that
  // leaves the data folders: it is only not loaded.
  if (!file.isEmpty() && FileManager::acceptDataPath(file, "speech file"))
    loaded = speechDictionary.Load(file);
  speechDictionary.Load(genericSpeechPath);
  if (!loaded) worldMessage("error loading speech file %s", file.text());
  setSpeechFilter(options.languageFilter ? &language.badWordTable : nullptr);
}

// ---- Lines.

bool World::chooseLine(const SpeechNode& node, std::optional<std::int32_t>& draw, std::size_t& chosen,
                       String& text) {
  // The texts are the players' own files (the generic texts sit under
  // "locale/"), which peers of one game need not share. The draw is made
  // for every node that names a line, with text on this peer or not, so
  // that the World's generator moves alike on every peer.
  bool namesLine = false;
  for (const String& key : node.lineKeys) namesLine = namesLine || !key.isEmpty();
  if (!namesLine) return false;
  if (!draw) draw = random.draw();
  std::size_t candidates[SpeechNode::lineCount];
  String texts[SpeechNode::lineCount];
  std::size_t count = 0;
  for (std::size_t i = 0; i < SpeechNode::lineCount; ++i) {
    if (node.lineKeys[i].isEmpty()) continue;
    String found = speechDictionary.Find(node.lineKeys[i]);
    if (found.isEmpty()) continue;
    candidates[count] = i;
    texts[count] = found;
    ++count;
  }
  if (count == 0) return false;
  // Drawn even for one candidate: every peer draws the same numbers.
  const std::size_t pick = static_cast<std::size_t>(*draw) % count;
  chosen = candidates[pick];
  text = texts[pick];
  return true;
}

void World::notifySpeechEvent(const SpeechNode& node, std::size_t line) {
  const String& event = node.lineEvents[line].isEmpty() ? node.event : node.lineEvents[line];
  if (!event.isEmpty()) triggers.notifySpeech(event);
}

bool World::chooseSpeechLine(const SpeechNode& node, EntityHandle speaker) {
  std::optional<std::int32_t> draw;
  return chooseSpeechLine(node, speaker, draw);
}

bool World::chooseSpeechLine(const SpeechNode& node, EntityHandle speaker,
                             std::optional<std::int32_t>& draw) {
  std::size_t line = 0;
  String text;
  if (!chooseLine(node, draw, line, text)) return false;
  if (worldHandler != nullptr) worldHandler->onEntityText(speaker, text, floatingTextColour);
  notifySpeechEvent(node, line);
  return true;
}

bool World::saySpeechNode(const SpeechNode& node, EntityHandle listener, EntityHandle speaker) {
  std::optional<std::int32_t> draw;
  return saySpeechNode(node, listener, speaker, draw);
}

bool World::saySpeechNode(const SpeechNode& node, EntityHandle listener, EntityHandle speaker,
                          std::optional<std::int32_t>& draw) {
  std::size_t line = 0;
  String text;
  if (!chooseLine(node, draw, line, text)) return false;
  if (worldHandler != nullptr) worldHandler->onSpeech(listener, speaker, text);
  const String& file = speechFileName();
  if (!file.isEmpty()) {
    String folder;
    splitPath(file, &folder, nullptr, nullptr);
    const String voice = makePath(folder, node.lineKeys[line], "mp3");
    // Keys come from the mission: a voice path must stay in the data folders.
    if (refusedVoices_.accept(voice, "voice file")) playVoice(voice);
  }
  addBrief(language.entityName(*speaker.get()), text);
  notifySpeechEvent(node, line);
  return true;
}

void World::sayClickSpeech(EntityHandle listener, EntityHandle speaker) {
  Entity* talker = speaker.get();
  // The sleeper is the speaker's brain: an actor answers whether it sleeps
  // from it, but waking the actor itself would leave the brain asleep.
  Entity* mind = talker->attached.get();
  if (mind->isSleeping()) mind->setSleeping(false);
  // A character knocked out neither turns to the talker nor answers.
  if (!talker->isActor() || !talker->isAlive() || talker->isUnconscious()) return;

  Entity* other = listener.get();
  if (listener.isValid() && other != nullEntity) talker->faceAlong(other->position - talker->position);

  const String node = talker->getClickSpeech();
  // One draw serves the whole scan: which node has text depends on this
  // peer's files, and a scan that drew once per node tried would move the
  // generator further on a peer that lacks the first node's texts.
  std::optional<std::int32_t> draw;
  for (const SpeechNode& candidate : speechNodes) {
    if (!sameName(candidate.name, node)) continue;
    const bool said = candidate.type == SpeechNode::speechNode
                          ? saySpeechNode(candidate, listener, speaker, draw)
                          : chooseSpeechLine(candidate, speaker, draw);
    if (said) return;
  }
}

bool World::sayRandomSpeech(EntityHandle speaker) {
  Entity* talker = speaker.get();
  // A character knocked out chats no more than a dead one, and draws no
  // line either.
  if (!talker->isActor() || !talker->isAlive() || talker->isUnconscious() || talker->hasStrongDesire())
    return false;
  if (talker->isSleeping()) {
    if (worldHandler != nullptr) worldHandler->onEntityText(speaker, sleepingText, floatingTextColour);
    return false;
  }
  const String node = talker->getRandomSpeech();
  for (const SpeechNode& candidate : speechNodes)
    if (candidate.type == SpeechNode::chatNode && sameName(candidate.name, node))
      return chooseSpeechLine(candidate, speaker);
  return false;
}

void World::addBrief(const String& title, const String& line) {
  for (std::size_t i = 0; i < briefKeys.size() && i < briefLines.size(); ++i) {
    if (!sameName(briefKeys[i], title)) continue;
    BriefLines& lines = briefLines[i];
    for (const String& known : lines)
      if (sameName(known, line)) return;
    lines.push_back(line);
    return;
  }
  briefKeys.push_back(title);
  briefLines.push_back(BriefLines{line});
}

// ---- The editors' choice lists.

void World::getSpeechNodeNames(std::vector<String>& out) const {
  for (const SpeechNode& node : speechNodes)
    if (node.type == SpeechNode::speechNode) appendDistinct(out, node.name);
}

void World::getChatNodeNames(std::vector<String>& out) const {
  for (const SpeechNode& node : speechNodes)
    if (node.type == SpeechNode::chatNode) appendDistinct(out, node.name);
}

void World::getSpeechEventNames(std::vector<String>& out) const {
  for (const SpeechNode& node : speechNodes) {
    if (!node.event.isEmpty()) appendDistinct(out, node.event);
    for (const String& event : node.lineEvents)
      if (!event.isEmpty()) appendDistinct(out, event);
  }
}

// ---- The speech list section.

bool World::writeSpeechList(BOStream& output) const {
  BinaryHeader(SpeechNode::listTag, SpeechNode::listVersion).write(output);
  output << static_cast<std::uint32_t>(speechNodes.size());
  for (const SpeechNode& node : speechNodes)
    if (!node.write(output)) return false;
  return !output.failed();
}

bool World::readSpeechList(BIStream& input) {
  speechNodes.clear();
  BinaryHeader header;
  header.read(input);
  if (!(header.tag == SpeechNode::listTag) && !(header.tag == SpeechNode::oldListTag)) return false;
  std::uint32_t n = 0;
  if (!readCount(input, n, minSpeechNodeSize)) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    SpeechNode node;
    if (!node.read(input)) return false;
    speechNodes.push_back(node);
  }
  return !input.failed();
}
