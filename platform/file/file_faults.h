#pragma once
// Test hooks of the file layer: failures of the next system calls, so that
// the engine's fallback paths can be driven without a broken disk, and a view
// of the directory-name cache.

namespace plat {

struct FileFaults {
  int failOpens = 0;       // openFile calls still to fail
  int failAsides = 0;      // createAside calls still to fail, as in a folder that takes no new file
  int failReads = 0;       // fileRead calls still to fail, as on a bad disk
  int passReads = 0;       // fileRead calls let through before failReads begin
  int failWrites = 0;      // fileWrite calls still to fail, as on a full disk
  int failCommits = 0;     // fileCommit calls still to fail, as on a failing disk
  int failMaps = 0;        // mapReadOnly calls still to fail
  int failMapStep = 2;     // the step they fail at (mapStepObject or mapStepView)
  int failCurrentDir = 0;  // currentDir calls still to fail
  int failLists = 0;       // listDir calls still to fail, as on a folder that cannot be read
  int failListReads = 0;   // entry reads of listDir still to fail, as on a folder whose reading breaks off
  int passListReads = 0;   // entry reads let through before failListReads begin
  // Directories changed less than this many seconds ago are read again at
  // every lookup ignoring letter case (their times may not show a change yet).
  int directorySettleSeconds = 2;
  int directoryReads = 0;  // directory reads made by such lookups
};

// The process-wide fault counters; each failed call uses up one.
FileFaults& fileFaults();

// Whether a call with a fail counter and a pass counter fails now: while
// failures wait, the passes are used up first, then the failures, one a call.
inline bool takeFault(int& fails, int& passes) {
  if (fails <= 0) return false;
  if (passes > 0) {
    --passes;
    return false;
  }
  --fails;
  return true;
}

}  // namespace plat
