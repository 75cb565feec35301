#include "engine/profile/profile.h"

#include <algorithm>
#include <cstdarg>
#include <deque>
#include <vector>

#include "engine/file/file.h"
#include "engine/report/error_record.h"
#include "engine/thread/process.h"
#include "engine/time/clock.h"

bool profilingOn = false;

namespace {

// Constant-initialised, so sections built during any file's static
// initialisation find the list in place.
Profile* firstSection = nullptr;
Profile* lastSection = nullptr;

struct StackEntry {
  std::uint64_t start;
  Profile* section;
};

struct Profiler {
  std::uint64_t lastReset = 0;
  double total = 0;
  std::int32_t enableCount = 0;
  std::deque<StackEntry> stack;
};

Profiler& profiler() {
  static Profiler instance;
  return instance;
}

bool onOwnerThread() { return Thread::currentId() == Thread::mainId(); }

// The cycles from start to now. The counter may read lower than before
// (another core's counter after the thread moved, a virtual machine that
// was paused and moved): such an interval counts nothing instead of
// wrapping to nearly 2^64 cycles.
void charge(Profile& section, std::uint64_t start, std::uint64_t now) {
  if (now > start) section.accumulated += now - start;
}

// Charges the running section up to now and restarts its count there.
void chargeRunning(std::uint64_t now) {
  std::deque<StackEntry>& stack = profiler().stack;
  if (stack.empty()) return;
  StackEntry& top = stack.back();
  charge(*top.section, top.start, now);
  top.start = now;
}

// Formats one line of the report and writes it; false when the file took
// less than the whole line.
__attribute__((format(printf, 2, 3))) bool writeLine(File& file, const char* format, ...) {
  String line;
  va_list args;
  va_start(args, format);
  String::vformat(line, format, args);
  va_end(args);
  const auto length = static_cast<std::int32_t>(line.length());
  return file.write(line.text(), length) == length;
}

}  // namespace

Profile::Profile(const String& name, bool hidden) : hidden(hidden), name_(name) {
  // The profiler is built before the first section, so it outlives them all.
  profiler();
  previous_ = lastSection;
  if (lastSection) {
    lastSection->next_ = this;
  } else {
    firstSection = this;
  }
  lastSection = this;
}

Profile::~Profile() {
  if (previous_) {
    previous_->next_ = next_;
  } else if (firstSection == this) {
    firstSection = next_;
  }
  if (next_) {
    next_->previous_ = previous_;
  } else if (lastSection == this) {
    lastSection = previous_;
  }
  // A section that dies while running must not be charged afterwards.
  std::deque<StackEntry>& stack = profiler().stack;
  stack.erase(
      std::remove_if(stack.begin(), stack.end(), [this](const StackEntry& e) { return e.section == this; }),
      stack.end());
}

Profile* Profile::first() { return firstSection; }

void Profile::start() {
  if (!onOwnerThread()) return;
  std::uint64_t now = readCycleCounter();
  std::deque<StackEntry>& stack = profiler().stack;
  if (!stack.empty()) charge(*stack.back().section, stack.back().start, now);
  stack.push_back(StackEntry{now, this});
}

void Profile::stop() {
  if (!onOwnerThread()) return;
  std::uint64_t now = readCycleCounter();
  std::deque<StackEntry>& stack = profiler().stack;
  if (stack.empty()) {
    reportFatal("profile", 39, "unmatched Profile::stop() after Profile::start()");
    return;
  }
  const StackEntry top = stack.back();
  if (top.section != this) {
    reportFatal("profile", 137, "Profile::stop() called in incorrect order for %s (%s was on stack instead)",
                name_.text(), top.section->name_.text());
  }
  charge(*this, top.start, now);
  stack.pop_back();
  if (!stack.empty()) stack.back().start = now;
}

void enableProfiling() {
  resetProfiles();
  ++profiler().enableCount;
  profilingOn = profiler().enableCount > 0;
}

void disableProfiling() {
  --profiler().enableCount;
  profilingOn = profiler().enableCount > 0;
}

void resetProfiles() {
  std::uint64_t now = readCycleCounter();
  profiler().lastReset = now;
  // A section running now counts from the reset on.
  if (!profiler().stack.empty()) profiler().stack.back().start = now;
  for (Profile* p = firstSection; p; p = p->next()) p->accumulated = 0;
}

void computeShares() {
  chargeRunning(readCycleCounter());
  double total = 0;
  for (Profile* p = firstSection; p; p = p->next()) {
    if (!p->hidden) total += static_cast<double>(p->accumulated);
  }
  profiler().total = total;
  for (Profile* p = firstSection; p; p = p->next()) {
    if (p->hidden) continue;
    p->share = total > 0 ? static_cast<float>(static_cast<double>(p->accumulated) / total) : 0.0f;
  }
}

double profileTotal() { return profiler().total; }

bool printProfileReport(File& file) {
  computeShares();
  std::vector<Profile*> sections;
  for (Profile* p = firstSection; p; p = p->next()) {
    if (!p->hidden) sections.push_back(p);
  }
  std::stable_sort(sections.begin(), sections.end(),
                   [](const Profile* a, const Profile* b) { return a->accumulated > b->accumulated; });

  bool whole = writeLine(file, "\n--------------------Vantrel Profiling Report:--------------------\n");
  whole = writeLine(file, "    %%     |   clocks         |  name\n") && whole;
  whole = writeLine(file, "         -|-                -|- \n") && whole;
  for (const Profile* p : sections) {
    whole = writeLine(file, " %6.2f%%  |  %13.0f   |  %s\n", static_cast<double>(p->share) * 100.0,
                      static_cast<double>(p->accumulated), p->name().text()) &&
            whole;
  }
  whole = writeLine(file, "         -|-                -|- \n") && whole;
  whole = writeLine(file, "% 6.2f%%  |  %13.0f   |  %s\n", 100.0, profiler().total, "Total") && whole;
  whole = writeLine(file, "-----------------------------------------------------------------\n\n") && whole;
  return whole;
}

void averageProfiles() {
  chargeRunning(readCycleCounter());
  for (Profile* p = firstSection; p; p = p->next()) {
    // Half of the sum, without overflowing it.
    p->averaged = (p->accumulated >> 1) + (p->averaged >> 1) + (p->accumulated & p->averaged & 1);
    p->accumulated = 0;
  }
}

std::int32_t profileDepth() { return static_cast<std::int32_t>(profiler().stack.size()); }
