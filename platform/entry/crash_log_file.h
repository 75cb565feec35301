#pragma once
// Where the crash log goes. The game was written to put it at the root of
// the first drive; here it goes to the user's state folder:
//   $KEZ_LOG_DIR/kez_log.txt when that variable is set,
//   else $XDG_STATE_HOME/kez/kez_log.txt (an absolute XDG_STATE_HOME only),
//   else $HOME/.local/state/kez/kez_log.txt.

#include <string>

namespace plat {

// The crash log's path, or empty when the environment names no folder.
std::string crashLogPath();

// Creates the log's folder when missing (mode 0700) and opens the log for
// writing, emptied, readable and writable by the owner only (mode 0600). A
// symbolic link in the log's place, or anything but a regular file, is
// refused. The descriptor, or -1 with why, where given, saying what stood in
// the way, for the player who will not find the log.
int openCrashLog(std::string* why = nullptr);

// Removes the crash log, as after a write the disk cut short: a cut log
// would be read as the whole of it. Removing needs no room on the disk.
void removeCrashLog();

}  // namespace plat
