// Reads arbitrary bytes as one of the small records of mission and saved-game
// files, chosen by the first byte: 0 a zone, 1 the timers, 2 the variables,
// 3 the multiplayer header, 4 a minimap objective, 5 the speech list, 6 a
// speech node, 7 the saved state "<sgd>" (with the host's "<SSG>"). Bit 7
// gives a stream that cannot tell its size. A record that reads writes
// bytes that read again and write the same bytes; parallel tables always
// agree in length.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/file/string_file.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"
#include "game/net/server.h"
#include "game/world/frame_source.h"
#include "game/world/mission_tables.h"
#include "game/world/speech_records.h"
#include "game/world/world.h"
#include "tests/fuzz/map_fuzz.h"
#include "tests/support/byte_streams.h"

namespace {

using map_fuzz::check;

class FuzzClient : public FrameClient {
 public:
  bool update() override { return false; }
  bool runFrames() override { return false; }
  FrameHost* localHost() const override { return host_.get(); }

 private:
  std::unique_ptr<Server> host_ = std::make_unique<Server>();
};

using byte_streams::writtenBytes;

BIStream streamOver(const std::string& bytes) {
  return BIStream(false,
                  new StringFile(String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
}

// A record that read writes back to bytes that read and write the same.
template <typename T>
void roundTrip(T& record) {
  const std::string first = writtenBytes([&](BOStream& out) { check(record.write(out)); });
  T again;
  BIStream input = streamOver(first);
  check(again.read(input));
  check(writtenBytes([&](BOStream& out) { check(again.write(out)); }) == first);
}

void checkTimers(const TimerTable& t) {
  const std::size_t n = t.names.size();
  check(t.values.size() == n && t.countsDown.size() == n && t.stopped.size() == n && t.shown.size() == n);
}

void checkHeader(const MultiplayerHeader& h) {
  check(h.teamNumbers.size() == h.teamNames.size());
  const std::size_t n = h.playerNames.size();
  check(h.playerNumbers.size() == n && h.playerTeams.size() == n && h.playerSetupWords.size() == n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  warningRecord.handler = nullptr;
  const std::uint8_t choice = size > 0 ? data[0] : 0;
  const std::uint8_t* bytes = size > 0 ? data + 1 : data;
  const std::size_t length = size > 0 ? size - 1 : 0;
  BIStream input(false, map_fuzz::fileOver(bytes, length, (choice & 0x80) != 0));

  World* saved = theWorld;
  auto world = std::make_unique<World>();
  theWorld = world.get();
  switch (choice & 0x7F) {
    case 0: {
      Zone zone;
      if (zone.read(input)) roundTrip(zone);
      break;
    }
    case 1: {
      TimerTable timers;
      const bool read = timers.read(input);
      checkTimers(timers);
      if (read) roundTrip(timers);
      // The queries stay inside the tables whatever was read.
      timers.getTime(std::size_t{3});
      timers.stopTimer("x");
      timers.resumeTimer("x");
      checkTimers(timers);
      break;
    }
    case 2: {
      VarTable vars;
      const bool read = vars.read(input);
      check(vars.values.size() == vars.names.size());
      if (read) roundTrip(vars);
      break;
    }
    case 3: {
      MultiplayerHeader header;
      const bool read = header.read(input);
      checkHeader(header);
      check(read == (header.valid == 1));
      if (read) roundTrip(header);
      break;
    }
    case 4: {
      MinimapObjective objective;
      if (objective.read(input)) roundTrip(objective);
      break;
    }
    case 5: {
      if (world->readSpeechList(input)) {
        const std::string first = writtenBytes([&](BOStream& out) { check(world->writeSpeechList(out)); });
        BIStream again = streamOver(first);
        check(world->readSpeechList(again));
        check(writtenBytes([&](BOStream& out) { check(world->writeSpeechList(out)); }) == first);
      }
      break;
    }
    case 6: {
      SpeechNode node;
      if (node.read(input)) roundTrip(node);
      break;
    }
    default: {
      FuzzClient client;
      if (world->readSavedState(input, &client)) {
        check(world->briefLines.size() == world->briefKeys.size());
        const std::string first = writtenBytes([&](BOStream& out) { world->writeSavedState(out, &client); });
        auto other = std::make_unique<World>();
        theWorld = other.get();
        BIStream again = streamOver(first);
        check(other->readSavedState(again, &client));
        check(writtenBytes([&](BOStream& out) { other->writeSavedState(out, &client); }) == first);
        other.reset();
        theWorld = world.get();
      }
      break;
    }
  }
  world.reset();
  theWorld = saved;
  return 0;
}
