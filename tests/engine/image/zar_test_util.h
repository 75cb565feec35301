#pragma once
// A small ZAR writer of the tests' own: records are assembled byte by byte
// from the format's layout, so that the reader is never tested against the
// writer it ships with. Runs are described once and serve both as bytes and
// as the expected pixels.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/image/color32.h"
#include "engine/image/image_zar.h"
#include "engine/stream/binary_stream.h"

namespace zar_test {

struct Run {
  int kind = 0;
  int count = 0;
  std::vector<std::uint8_t> index;  // kinds 1 and 2
  std::vector<std::uint8_t> alpha;  // kinds 2 and 3
};

inline Run transparent(int count) { return Run{0, count, {}, {}}; }
inline Run opaque(std::vector<std::uint8_t> indexes) {
  int n = static_cast<int>(indexes.size());
  return Run{1, n, std::move(indexes), {}};
}
inline Run translucent(std::vector<std::uint8_t> indexes, std::vector<std::uint8_t> alphas) {
  int n = static_cast<int>(indexes.size());
  return Run{2, n, std::move(indexes), std::move(alphas)};
}
inline Run shadow(std::vector<std::uint8_t> alphas) {
  int n = static_cast<int>(alphas.size());
  return Run{3, n, {}, std::move(alphas)};
}

using Row = std::vector<Run>;

inline void appendRun(std::vector<std::uint8_t>& out, const Run& run) {
  out.push_back(static_cast<std::uint8_t>(run.count << 2 | run.kind));
  for (int i = 0; i < run.count; ++i) {
    switch (run.kind) {
      case 1:
        out.push_back(run.index[i]);
        break;
      case 2:
        out.push_back(run.index[i]);
        out.push_back(run.alpha[i]);
        break;
      case 3:
        out.push_back(run.alpha[i]);
        break;
      default:
        break;
    }
  }
}

inline std::vector<std::uint8_t> runBytes(const std::vector<Row>& rows) {
  std::vector<std::uint8_t> out;
  for (const Row& row : rows)
    for (const Run& run : row) appendRun(out, run);
  return out;
}

// One record, field by field; the shadow index byte is present when a
// palette is and the version number is 4 or more, unless forced.
struct Record {
  std::string tag = "<zar>";
  std::string version = "4";
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint8_t hasPalette = 1;
  std::vector<Color32> palette;
  std::uint8_t shadowIndex = 0;
  std::vector<std::uint8_t> runs;
  bool overrideSize = false;
  std::uint32_t dataSize = 0;
};

template <typename T>
void put(std::vector<std::uint8_t>& out, T value) {
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));  // the test machine is little-endian, as the format
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

inline std::vector<std::uint8_t> recordBytes(const Record& r) {
  std::vector<std::uint8_t> out(r.tag.begin(), r.tag.end());
  out.push_back(0);
  out.insert(out.end(), r.version.begin(), r.version.end());
  out.push_back(0);
  put(out, r.width);
  put(out, r.height);
  out.push_back(r.hasPalette);
  if (r.hasPalette != 0) {
    put(out, static_cast<std::uint32_t>(r.palette.size()));
    for (const Color32& c : r.palette) {
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
      out.push_back(c.a);
    }
    if (std::atoi(r.version.c_str()) >= 4) out.push_back(r.shadowIndex);
  }
  put(out, r.overrideSize ? r.dataSize : static_cast<std::uint32_t>(r.runs.size()));
  out.insert(out.end(), r.runs.begin(), r.runs.end());
  return out;
}

// Reads a record from the bytes; answers the stream's state afterwards and
// how many bytes were consumed.
struct ReadResult {
  int state = 0;
  std::int32_t position = 0;
};

inline ReadResult readZar(ImageZAR& image, std::vector<std::uint8_t>& bytes) {
  auto* file = new RamFile;
  file->open(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  BIStream in(false, file);
  image.read(in);
  return ReadResult{in.state(), file->tell()};
}

// A new image read from the record's bytes; null, and nothing kept, when the
// stream fails.
inline ImageZAR* readRecord(const Record& r) {
  std::vector<std::uint8_t> bytes = recordBytes(r);
  auto* image = new ImageZAR;
  if (readZar(*image, bytes).state == 0) return image;
  image->release();
  return nullptr;
}

// The expected contents of every pixel: its kind, palette index, alpha and
// the source column just past the end of its run.
struct Cell {
  int kind = 0;
  std::uint8_t index = 0;
  std::uint8_t alpha = 0;
  std::int32_t runEnd = 0;
};

inline std::vector<std::vector<Cell>> cellsOf(const std::vector<Row>& rows) {
  std::vector<std::vector<Cell>> out;
  for (const Row& row : rows) {
    std::vector<Cell> cells;
    for (const Run& run : row) {
      std::int32_t end = static_cast<std::int32_t>(cells.size()) + run.count;
      for (int i = 0; i < run.count; ++i) {
        Cell c;
        c.kind = run.kind;
        c.runEnd = end;
        if (run.kind == 1 || run.kind == 2) c.index = run.index[i];
        if (run.kind == 2 || run.kind == 3) c.alpha = run.alpha[i];
        cells.push_back(c);
      }
    }
    out.push_back(cells);
  }
  return out;
}

// The decoded colour the format gives a cell.
inline Color32 decoded(const Cell& cell, const std::vector<Color32>& palette, std::uint8_t shadowIndex) {
  auto entry = [&](std::uint8_t i) { return i < palette.size() ? palette[i] : Color32::black; };
  Color32 c{};
  switch (cell.kind) {
    case 1:
      c = entry(cell.index);
      c.a = 255;
      break;
    case 2:
      c = entry(cell.index);
      c.a = cell.alpha;
      break;
    case 3:
      c = entry(shadowIndex);
      c.a = cell.alpha;
      break;
    default:
      break;
  }
  return c;
}

}  // namespace zar_test
