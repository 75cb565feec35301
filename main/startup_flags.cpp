/*
 * Defines the start-up switches; each default stands twice, here and in the reset, and both must
 * agree.
 */
#include "main/startup_flags.h"

bool useGdi = false;
bool musicEnabled = true;
bool profileSwitch = false;
bool soundEnabled = true;
bool fullscreen = true;
String searchPathSwitch;

void resetStartupFlags() {
  useGdi = false;
  musicEnabled = true;
  profileSwitch = false;
  soundEnabled = true;
  fullscreen = true;
  searchPathSwitch = String();
}
