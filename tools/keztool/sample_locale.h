#pragma once
// The language tables of the sample data tree ("locale/..."): the nine
// tables the game checks for their sentinel, a few rules texts, the bad-word
// table and the error texts. All of it made here.

#include <string>
#include <vector>

struct SampleFile {
  std::string path;  // below the data folder
  std::string text;
};

std::vector<SampleFile> sampleLocaleFiles();
