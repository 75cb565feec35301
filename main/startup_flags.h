#pragma once
// The process-wide switches that the command line sets before start-up and
// that start-up, the display chain and the sound manager read.

#include "engine/string/string.h"

extern bool useGdi;           // force the GDI display ("-gdi", g)
extern bool musicEnabled;     // music plays ("-nomusic", m clear it)
extern bool profileSwitch;    // profile the run ("-profile", p toggle it)
extern bool soundEnabled;     // start the sound manager ("-nosound", s clear it)
extern bool fullscreen;       // full-screen start ("-window", w clear it; "-fullscreen", f set it)
extern String searchPathSwitch;  // the "-path" folders, ';'-separated

// Puts every switch back to its value at program start.
void resetStartupFlags();
