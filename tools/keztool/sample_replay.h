#pragma once
// The sample replay "replays/sample.rep": a scripted networked game of the
// sample mission, its host and one player in this process over null
// networks, recorded as the player's client receives it and written by the
// replay writer (the game itself writes no replays).

#include <cstdint>
#include <filesystem>
#include <string>

class Recording;
class World;

inline constexpr const char* sampleReplayPath = "replays/sample.rep";

// The recorded game: plays the sample mission (the file manager's search
// path must hold the sample data) until `ticks` World ticks, ordering the
// squad about, then stops the host's clock and runs to the last frame's
// tick. Answers that tick (0 on failure); with a state, also the World's
// lockstep state there (tick, frame seed, generator, Entities section).
std::int32_t recordSampleGame(Recording& recording, std::int32_t ticks, std::string* state = nullptr);
// What lockstep makes the same on every peer at a tick: the tick, the
// frame seed, the generator and the Entities section.
std::string lockstepState(World& world);
// Records the sample game over the data folder core and writes the replay
// there; false when it cannot.
bool writeSampleReplay(const std::filesystem::path& core);
