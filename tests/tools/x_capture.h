#pragma once
// For tests that look at real windows on a virtual X server: whether a
// program is installed, the X server's own picture of a window (taken with
// ImageMagick's import, or xwd and convert), and binary pixmaps.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace x_capture {

inline bool have(const char* program) {
  std::string command = std::string("command -v ") + program + " > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

inline std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
  std::random_device random;
  std::filesystem::path file = std::filesystem::temp_directory_path() / ("kez_capture_" + std::to_string(random()) + ".ppm");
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

}  // namespace x_capture
