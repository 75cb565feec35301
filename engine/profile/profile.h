#pragma once
// Named timing sections for finding where frame time goes. Hot code declares
// a Profile once (a function-local static with a fixed name) and brackets its
// work with start and stop while profiling is on and the section is enabled.
// Time is counted in processor cycles and charged exclusively: while a nested
// section runs, the enclosing one is paused, so every cycle spent inside any
// section is charged to exactly one of them.

#include <cstdint>

#include "engine/string/string.h"

class File;

class Profile {
 public:
  // Links the section at the end of the list of all sections.
  explicit Profile(const String& name, bool hidden = false);
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;
  // Unlinks the section.
  virtual ~Profile();

  // Pauses the running section and starts charging this one.
  void start();
  // Charges this section up to now and resumes the enclosing one. Stopping
  // with no section running, or while another section is on top, is a fatal
  // error.
  void stop();

  const String& name() const { return name_; }

  // The first section in construction order, and the next after this one.
  static Profile* first();
  Profile* next() const { return next_; }

  bool enabled = true;            // callers skip a disabled section
  std::uint64_t accumulated = 0;  // cycles charged since the last reset
  std::uint64_t averaged = 0;     // running average kept by averageProfiles
  float share = 0;                // part of the total, set by computeShares
  bool hidden = false;            // left out of totals and reports

 private:
  String name_;
  Profile* previous_ = nullptr;
  Profile* next_ = nullptr;
};

// Whether sections are timed; every call site tests it with the section's
// enabled flag.
extern bool profilingOn;

// Brackets a scope with start and stop when profiling is on and the section
// is enabled. The stop matches the start: a scope entered before profiling
// was switched on (or off) does not stop what it did not start. Inline, so
// that a section entered for every object of a frame costs one test while
// profiling is off.
class ProfileScope {
 public:
  explicit ProfileScope(Profile& section) : section_(section), started_(profilingOn && section.enabled) {
    if (started_) section_.start();
  }
  ProfileScope(const ProfileScope&) = delete;
  ProfileScope& operator=(const ProfileScope&) = delete;
  ~ProfileScope() {
    if (started_) section_.stop();
  }

 private:
  Profile& section_;
  bool started_;
};

// Resets the counts, then counts one more enabling; profiling is on while the
// count is above 0.
void enableProfiling();
void disableProfiling();

// Zeroes every section's accumulated cycles.
void resetProfiles();

// Charges the running section up to now, totals the visible sections and
// sets each one's share of the total (0 when the total is 0).
void computeShares();

// The total of the visible sections at the last computeShares.
double profileTotal();

// Writes the report of the visible sections, most cycles first; false when
// the file did not take all of it.
bool printProfileReport(File& file);

// Charges the running section up to now, then moves every section's
// accumulated cycles into its running average.
void averageProfiles();

// The number of sections running (nested) now.
std::int32_t profileDepth();
