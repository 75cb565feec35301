// Reads arbitrary bytes as "kez.cfg" into the options record. Whatever the
// file holds, the record must come out corrected (display mode, every
// number within its range) and the written file must hold exactly the 61
// keys. Once written, the file must read back to the same record: it stays
// the same from then on (a real is written to six digits, which a float
// read back keeps; a text keeps its quote marks).

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/options.h"
#include "engine/report/error_record.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/options_round_trip.h"

namespace {

using fuzz::quiet;
using fuzz::sameEntries;
using options_round_trip::readIn;
using options_round_trip::writeOut;

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  warningRecord.handler = quiet;
  if (size > (1u << 16)) return 0;
  Dictionary file;
  file.parse(reinterpret_cast<const char*>(data), size, "kez.cfg");

  Options o;
  readIn(o, file);
  const GameSettings& s = o.gameSettings;
  check(s.reserved >= 0);
  check(s.turnBasedTimeLimit >= 0 && s.turnBasedTimeLimit <= 120);
  check(s.gameTimeLimit >= 0.0f && s.gameTimeLimit <= 1800.0f);
  check(s.squadSelectTime >= 60 && s.squadSelectTime <= 300);
  check(o.runMode >= 0 && o.runMode <= 2);
  check(o.formationMode >= 0 && o.formationMode <= 1);
  check(o.messageFlow >= 0 && o.messageFlow <= 3);
  check(s.ctbSpeed >= 0.25f && s.ctbSpeed <= 2.0f);
  check(s.difficulty >= 0 && s.difficulty <= 4);
  check(s.turnBased >= 0 && s.turnBased <= 2);
  check(s.friendlyFire >= 0.0f && s.friendlyFire <= 1.0f);
  check(s.bandwidth >= 2 && s.bandwidth <= 8);
  check(s.numTeams >= 1 && s.numTeams <= 32);
  check(s.lineOfSightType >= 0 && s.lineOfSightType <= 2);
  check(s.maxSquadMembers >= 1 && s.maxSquadMembers <= 6);
  check(s.timeOfDay >= 0.0f && s.timeOfDay <= 24.0f);
  check(o.networkPort >= 1 && o.networkPort <= 65535);
  check(o.editor.alphaHL >= 0.0f && o.editor.alphaHL <= 1.0f);
  for (float channel : {o.editor.tintHL.r, o.editor.tintHL.g, o.editor.tintHL.b})
    check(channel >= 0.0f && channel <= 1.0f);
  for (std::int32_t volume :
       {o.sound.masterVolume, o.sound.musicVolume, o.sound.sfxVolume, o.sound.speechVolume})
    check(volume >= 0 && volume <= 127);
  check((o.display.width == 800 && o.display.height == 600) ||
        (o.display.width == 1024 && o.display.height == 768));
  check(o.display.bpp == 16 || o.display.bpp == 32);
  check(!o.editor.editorActive);

  const Dictionary first = writeOut(o);
  check(first.size() == 61);
  Options second;
  readIn(second, first);
  check(sameEntries(writeOut(second), first));
  return 0;
}
