#pragma once
// Packs files into one "*.kez" archive, the zip layout the game mounts:
// pictures stored as they are (the game reads stored entries straight from
// the mapped archive), text deflated.

#include <string>
#include <vector>

#include "tools/keztool/sample_locale.h"

// The archive's bytes; false when a file is too large for the layout or the
// compression fails. Names keep their '/' separators.
bool packArchive(const std::vector<SampleFile>& stored, const std::vector<SampleFile>& deflated,
                 std::string& archive);
