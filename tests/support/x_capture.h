#pragma once
// For tests that look at real windows on a virtual X server: running the
// test program again inside one, the X server's own picture of a window
// (taken with ImageMagick's import, or xwd and convert), and binary pixmaps.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process_support.h"

namespace x_capture {

using process_support::have;
using process_support::readAll;

// Set in the run inside the virtual X server.
inline bool underXvfb() {
  const char* inside = std::getenv("KEZ_UNDER_XVFB");
  return inside && *inside;
}

// The start of a command run under a virtual X server of its own. The
// server keeps running as it is when its last client goes: by default it
// resets then, and refuses whoever connects during the reset (a window
// helper or the next game started right after the last one ended).
inline constexpr const char* xvfbRun = "xvfb-run -a -s '-screen 0 1024x768x24 -noreset'";

// Runs this test program again under a virtual X server with only the tests
// the filter names, and expects that run to pass exactly one test. Skips the
// calling test where xvfb-run or a capture program is missing, so it is the
// last thing the test's body does.
inline void runSelfUnderXvfb(const std::string& filter);

// The body of a test that works inside the virtual X server: there it runs
// the work, outside it runs the program again under the server.
template <typename Work>
void workUnderXvfb(const std::string& filter, Work work) {
  if (underXvfb()) {
    work();
  } else {
    runSelfUnderXvfb(filter);
  }
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  std::uint32_t at(int x, int y) const {
    std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return (static_cast<std::uint32_t>(rgb[i]) << 16) | (static_cast<std::uint32_t>(rgb[i + 1]) << 8) | rgb[i + 2];
  }
};

// A binary portable pixmap with 8- or 16-bit channels (the high byte of a
// 16-bit channel is kept).
inline bool readPixmap(const std::string& bytes, Picture& out) {
  std::istringstream in(bytes);
  std::string magic;
  in >> magic;
  if (magic != "P6") return false;
  auto number = [&in](int& value) {
    for (;;) {
      in >> std::ws;
      if (in.peek() != '#') break;
      std::string comment;
      std::getline(in, comment);
    }
    return static_cast<bool>(in >> value);
  };
  int maximum = 0;
  if (!number(out.width) || !number(out.height) || !number(maximum)) return false;
  if (maximum != 255 && maximum != 65535) return false;
  in.get();
  std::size_t size = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3;
  std::size_t step = maximum == 255 ? 1 : 2;
  std::vector<unsigned char> raw(size * step);
  in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  if (static_cast<std::size_t>(in.gcount()) != raw.size()) return false;
  out.rgb.resize(size);
  for (std::size_t i = 0; i < size; ++i) out.rgb[i] = raw[i * step];
  return true;
}

// True when the X server can be asked for a window's picture here.
inline bool canCapture() { return have("import") || (have("xwd") && have("convert")); }

// The window's picture, by its X id.
inline bool capture(std::uint64_t id, Picture& picture) {
  std::filesystem::path file = process_support::freshTempPath("kez_capture_", ".ppm");
  char idText[32];
  std::snprintf(idText, sizeof idText, "0x%llx", static_cast<unsigned long long>(id));
  std::string command;
  if (have("import")) {
    command = std::string("import -window ") + idText + " 'ppm:" + file.string() + "' 2>/dev/null";
  } else {
    command = std::string("xwd -silent -id ") + idText + " | convert xwd:- 'ppm:" + file.string() + "' 2>/dev/null";
  }
  bool taken = std::system(command.c_str()) == 0 && readPixmap(readAll(file), picture);
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return taken;
}

inline void runSelfUnderXvfb(const std::string& filter) {
  if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  if (!canCapture()) GTEST_SKIP() << "no program to capture a window (import, xwd)";
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  std::filesystem::path output = process_support::freshTempPath("kez_xvfb_", ".txt");
  // The inner run keeps the leak checks of the outer one (the asan test
  // preset suppresses only what the system's bus library keeps).
  std::string command = std::string("KEZ_UNDER_XVFB=1 ") + xvfbRun + " " + process_support::quoted(self) +
                        " '--gtest_filter=" + filter + "' > " + process_support::quoted(output) + " 2>&1";
  int status = std::system(command.c_str());
  std::string printed = readAll(output);
  std::error_code ignored;
  std::filesystem::remove(output, ignored);
  ASSERT_TRUE(WIFEXITED(status)) << printed;
  EXPECT_EQ(WEXITSTATUS(status), 0) << printed;
  EXPECT_NE(printed.find("[  PASSED  ] 1 test"), std::string::npos) << printed;
}

}  // namespace x_capture
