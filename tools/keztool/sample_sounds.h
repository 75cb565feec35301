#pragma once
// The sample data's sounds: short tones as 16-bit mono PCM WAV files, made
// here. The turn-based combat cues: "sound/combatStart.wav",
// "sound/combatEnd.wav", "sound/yourTurn.wav" and "sound/endTurn.wav"; the
// sounds the sample character makes (its blows, cries and footsteps, the
// sample pistol's shot, reload and empty click) and the level-up chime.

#include <string>
#include <vector>

#include "tools/keztool/sample_locale.h"

std::vector<SampleFile> sampleSoundFiles();
// A WAV file of 16-bit mono PCM at 22050 Hz around the little-endian
// samples.
std::string sampleMonoWav(const std::string& samples);
inline constexpr int sampleSoundRate = 22050;
