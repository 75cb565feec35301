/*
 * Synthesises the sample data's sound effects as complete WAV files held in memory.
 * sampleSoundFiles pairs each path with a short list of notes, wavOf turns the notes into one run
 * of 16-bit samples, and sampleMonoWav puts the header in front. The samples and the header must
 * agree on rate, width and channel count, since the header is written from fixed values and not
 * worked out from the data.
 */
#include "tools/keztool/sample_sounds.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Samples per second, used both to generate the notes and to fill in the header; changing it in
// one place keeps pitch and duration right.
constexpr int rate = 22050;

// One note: a frequency in hertz held for a number of milliseconds, with a
// short fade at both ends so that it does not click.
struct Note {
  // 0 makes a rest: the phase stays 0, so every sample is silent while the note still takes up its
  // time.
  double frequency;
  int milliseconds;
};

// Low byte first, as WAV requires, whatever the byte order of the machine. Bits above the low 16
// are dropped.
void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Low half first, so 22050 (0x5622) is written as the bytes 22 56 00 00.
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Notes are laid end to end without a gap. Three notes of 120, 120 and 220 ms give 2646 + 2646 +
// 4851 = 10143 samples, or 20286 bytes before the header.
std::string wavOf(std::initializer_list<Note> notes) {
  std::string samples;
  for (const Note& note : notes) {
    // Multiplying before dividing keeps the integer arithmetic precise: 120 ms gives 2646 samples.
    // A part of a sample is dropped.
    const int count = rate * note.milliseconds / 1000;
    // 110 samples, about 5 ms at each end. A note shorter than twice that would have both fades
    // acting on its middle samples and never reach full level.
    const int fade = rate / 200;
    for (int i = 0; i < count; ++i) {
      // The peak is 0.4 of full scale, about 13107, which leaves the 16-bit cast well clear of
      // overflow.
      double level = 0.4;
      if (i < fade) level *= static_cast<double>(i) / fade;
      // The last sample has count - i equal to 1, so it ends at 1/110 of the level, close to the
      // silence the next note starts from.
      if (count - i < fade) level *= static_cast<double>(count - i) / fade;
      // The phase counts from the note's own start, so every note begins at a zero crossing
      // whatever came before it.
      const double phase = 2.0 * 3.14159265358979 * note.frequency * i / rate;
      const auto value = static_cast<std::int16_t>(std::lround(32767.0 * level * std::sin(phase)));
      // The cast keeps the two's complement bits of a negative sample: -2 becomes 0xFFFE and is
      // stored as FE FF.
      put16(samples, static_cast<std::uint16_t>(value));
    }
  }
  return sampleMonoWav(samples);
}

}  // namespace

// Expects raw little-endian 16-bit mono samples already made at this file's rate; they are neither
// checked nor converted, and others would play at the wrong speed or as noise. Empty input gives a
// bare 44-byte header.
std::string sampleMonoWav(const std::string& samples) {
  std::string wav = "RIFF";
  // The RIFF size leaves out its own 8 leading bytes: the 44-byte header less 8 is 36, plus the
  // samples.
  put32(wav, static_cast<std::uint32_t>(36 + samples.size()));
  wav += "WAVEfmt ";
  // The length of the format block that follows, from the PCM tag to the bits per sample.
  put32(wav, 16);
  put16(wav, 1);  // PCM
  put16(wav, 1);  // mono
  put32(wav, rate);
  // Bytes per second: one channel of two bytes a sample, so 44100. It has to change along with the
  // two fields below.
  put32(wav, rate * 2);
  // Bytes per sample frame, then bits per sample.
  put16(wav, 2);
  put16(wav, 16);
  wav += "data";
  // A byte count, not a sample count. Two-byte samples keep it even, so the chunk needs no padding
  // byte.
  put32(wav, static_cast<std::uint32_t>(samples.size()));
  return wav + samples;
}

// Everything is synthesised anew on each call, from constants alone, so repeated calls return the
// same bytes.
std::vector<SampleFile> sampleSoundFiles() {
  // Rising and falling pairs mirror each other: combatStart climbs 392, 523.3, 784 Hz and
  // combatEnd goes back down the same notes. A new entry needs only a path and its notes.
  return {
      {"sound/combatStart.wav", wavOf({{392.0, 120}, {523.3, 120}, {784.0, 220}})},
      {"sound/combatEnd.wav", wavOf({{784.0, 120}, {523.3, 120}, {392.0, 220}})},
      {"sound/yourTurn.wav", wavOf({{880.0, 90}, {0.0, 40}, {880.0, 90}})},
      {"sound/endTurn.wav", wavOf({{330.0, 160}})},
      {"sound/guiCountDown.wav", wavOf({{1046.5, 120}})},
      // The sample character: a male of the "Normal" build, a human.
      {"sound/NormalMaleAttack1.wav", wavOf({{180.0, 110}})},
      {"sound/NormalMaleAttack2.wav", wavOf({{150.0, 140}})},
      {"sound/NormalMaleHit.wav", wavOf({{260.0, 60}, {200.0, 90}})},
      {"sound/NormalMaleDeath.wav", wavOf({{240.0, 120}, {180.0, 120}, {120.0, 200}})},
      {"sound/HumanDeath.wav", wavOf({{110.0, 250}})},
      // The body's sound for each way of dying but the plain fall.
      {"sound/HumanExplode.wav", wavOf({{70.0, 150}, {110.0, 200}})},
      {"sound/HumanElectrify.wav", wavOf({{1500.0, 80}, {900.0, 80}, {110.0, 150}})},
      {"sound/HumanFire.wav", wavOf({{400.0, 120}, {110.0, 200}})},
      {"sound/HumanMelt.wav", wavOf({{500.0, 150}, {250.0, 200}})},
      {"sound/HumanCutinhalf.wav", wavOf({{800.0, 60}, {110.0, 200}})},
      {"sound/HumanBighole.wav", wavOf({{90.0, 100}, {110.0, 200}})},
      {"sound/HumanRiddled.wav", wavOf({{150.0, 50}, {130.0, 50}, {110.0, 200}})},
      {"sound/FootLeft.wav", wavOf({{90.0, 100}})},
      {"sound/FootRight.wav", wavOf({{100.0, 100}})},
      // The sample pistol (sound type "pistolLight").
      {"sound/pistolLightSingle.wav", wavOf({{1200.0, 60}, {300.0, 80}})},
      {"sound/pistolLightReload.wav", wavOf({{700.0, 60}, {0.0, 80}, {900.0, 60}})},
      {"sound/pistolLightOutofAmmo.wav", wavOf({{1500.0, 100}})},
      {"sound/levelup.wav", wavOf({{523.3, 100}, {659.3, 100}, {784.0, 100}, {1046.5, 180}})},
      // The doors: the locks' sounds and each sound set's open, shut and
      // destroy.
      {"sound/lockRattle.wav", wavOf({{600.0, 40}, {0.0, 30}, {600.0, 40}})},
      {"sound/lockUnlocked.wav", wavOf({{900.0, 70}})},
      {"sound/lockPick.wav", wavOf({{1400.0, 40}, {1100.0, 40}})},
      {"sound/lockElectronicPick.wav", wavOf({{1800.0, 50}, {2200.0, 50}})},
      {"sound/electronicLockRattle.wav", wavOf({{300.0, 60}, {0.0, 30}, {300.0, 60}})},
      {"sound/electronicLockUnlocked.wav", wavOf({{1320.0, 80}, {1760.0, 80}})},
      {"sound/electronicLockPick.wav", wavOf({{2000.0, 60}, {1600.0, 60}})},
      {"sound/woodenDoorOpen.wav", wavOf({{220.0, 150}, {260.0, 100}})},
      {"sound/woodenDoorShut.wav", wavOf({{180.0, 80}, {120.0, 120}})},
      {"sound/woodenDoorDestroy.wav", wavOf({{140.0, 90}, {90.0, 200}})},
      {"sound/metalDoorOpen.wav", wavOf({{440.0, 150}, {520.0, 100}})},
      {"sound/metalDoorShut.wav", wavOf({{400.0, 80}, {300.0, 120}})},
      {"sound/metalDoorDestroy.wav", wavOf({{350.0, 90}, {200.0, 200}})},
      {"sound/powerDoorOpen.wav", wavOf({{660.0, 80}, {880.0, 120}})},
      {"sound/powerDoorShut.wav", wavOf({{880.0, 80}, {660.0, 120}})},
      {"sound/powerDoorDestroy.wav", wavOf({{500.0, 90}, {250.0, 200}})},
      // The containers: the search of an always-open one, and each sound
      // set's open and shut ("None" is a set like the others).
      {"sound/Search.wav", wavOf({{500.0, 60}, {0.0, 30}, {450.0, 60}})},
      {"sound/NoneOpen.wav", wavOf({{350.0, 60}})},
      {"sound/NoneShut.wav", wavOf({{300.0, 60}})},
      {"sound/lockerOpen.wav", wavOf({{520.0, 90}, {620.0, 70}})},
      {"sound/lockerShut.wav", wavOf({{620.0, 60}, {420.0, 90}})},
      {"sound/metalChestOpen.wav", wavOf({{380.0, 120}, {460.0, 90}})},
      {"sound/metalChestShut.wav", wavOf({{460.0, 60}, {320.0, 120}})},
      {"sound/woodenChestOpen.wav", wavOf({{200.0, 120}, {240.0, 90}})},
      {"sound/woodenChestShut.wav", wavOf({{240.0, 60}, {160.0, 120}})},
      // The sample switch's lever going on and off.
      {"sound/switchOn.wav", wavOf({{1800.0, 30}, {2400.0, 30}})},
      {"sound/switchOff.wav", wavOf({{2400.0, 30}, {1800.0, 30}})},
      // The explosions a combat effect plays at its impact.
      {"sound/grenadeExplode.wav", wavOf({{80.0, 200}, {60.0, 250}})},
      {"sound/molotovExplode.wav", wavOf({{140.0, 200}, {90.0, 250}})},
      {"sound/plasmaExplode.wav", wavOf({{600.0, 120}, {300.0, 200}})},
      {"sound/empExplode.wav", wavOf({{1000.0, 100}, {500.0, 200}})},
      {"sound/empBigExplode.wav", wavOf({{900.0, 150}, {400.0, 250}})},
      {"sound/tangelExplode.wav", wavOf({{220.0, 250}})},
      {"sound/smokeExplode.wav", wavOf({{70.0, 300}})},
      {"sound/chemicalExplode.wav", wavOf({{180.0, 150}, {120.0, 200}})},
      {"sound/flashExplode.wav", wavOf({{1800.0, 80}, {200.0, 150}})},
      {"sound/rocketExplode.wav", wavOf({{60.0, 200}, {45.0, 250}})},
  };
}
