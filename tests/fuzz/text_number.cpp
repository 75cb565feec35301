// Reads arbitrary bytes through a text input stream. The first bytes are
// operations (which read, which format flags, which width); the rest is the
// text they read. Every value that reads back cleanly is written again and
// must read back the same: integers in decimal, floats to nine digits (bit
// for bit), words between quote marks.

#include "engine/text/text_input_stream.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/string/string.h"
#include "engine/text/text_output_stream.h"

namespace {

constexpr std::size_t operationCount = 8;

// A decimal integer that read cleanly reads back the same from its own text.
template <typename T>
void checkIntegerRoundTrip(T value) {
  TOStringStream out;
  out << value;
  TIStringStream in(out.string());
  T back{};
  in >> back;
  if (back != value || (in.state() & (Stream::fail | Stream::bad)) != 0) __builtin_trap();
}

// Nine significant digits tell every float apart; a float read is never
// subnormal, so it comes back bit for bit.
void checkFloatRoundTrip(float value) {
  TOStringStream out;
  out.setPrecision(9);
  out << value;
  TIStringStream in(out.string());
  float back = 0;
  in >> back;
  if (std::memcmp(&back, &value, sizeof value) != 0 || in.failed()) __builtin_trap();
}

// A word holding no quote mark reads back the same from between quote marks.
void checkWordRoundTrip(const String& word) {
  if (word.isEmpty() || std::memchr(word.text(), '"', word.length()) != nullptr) return;
  TIStringStream in(String("\"") + word + String("\""));
  String back;
  in >> back;
  if (back != word || in.failed()) __builtin_trap();
}

template <typename T>
void readInteger(TIStream& in) {
  T value{};
  in >> value;
  if (in.state() == 0 && (in.flags() & Stream::baseField) == 0) checkIntegerRoundTrip(value);
}

void step(TIStream& in, std::uint8_t op) {
  switch (op % 20) {
    case 0:
      readInteger<int>(in);
      break;
    case 1:
      readInteger<long>(in);
      break;
    case 2:
      readInteger<short>(in);
      break;
    case 3:
      readInteger<unsigned int>(in);
      break;
    case 4:
      readInteger<unsigned long>(in);
      break;
    case 5:
      readInteger<unsigned short>(in);
      break;
    case 6: {
      float v = 0;
      in >> v;
      // The clamps keep every float finite.
      if (!std::isfinite(v)) __builtin_trap();
      if (!in.failed()) checkFloatRoundTrip(v);
      break;
    }
    case 7: {
      double v = 0;
      in >> v;
      if (std::isnan(v)) __builtin_trap();
      break;
    }
    case 8: {
      long double v = 0;
      in >> v;
      break;
    }
    case 9: {
      const int width = op >> 5;
      in.setWidth(width);
      String s;
      in >> s;
      if (width > 0 && s.length() > static_cast<std::uint32_t>(width - 1)) __builtin_trap();
      if (!in.failed()) checkWordRoundTrip(s);
      break;
    }
    case 10: {
      bool v = false;
      in >> v;
      break;
    }
    case 11: {
      char c = 0;
      in >> c;
      break;
    }
    case 12: {
      char buffer[8];
      std::memset(buffer, 'z', sizeof buffer);
      in.get(buffer, (op >> 5) + 1, static_cast<char>(op));
      if (std::memchr(buffer, 0, sizeof buffer) == nullptr) __builtin_trap();
      break;
    }
    case 13: {
      char buffer[8];
      in.getline(buffer, sizeof buffer, ',');
      if (std::memchr(buffer, 0, sizeof buffer) == nullptr) __builtin_trap();
      break;
    }
    case 14:
      in.putback(static_cast<char>(op));
      break;
    case 15:
      (void)in.peek();
      (void)in.get();
      break;
    case 16: {
      auto* target = new StringFile;
      in.get(target, ';');
      target->release();
      break;
    }
    case 17: {
      static const int bases[] = {0, Stream::dec, Stream::hex, Stream::oct};
      in.setFlags((in.flags() & ~Stream::baseField) | bases[(op >> 5) & 3]);
      break;
    }
    case 18:
      in.setFlags(in.flags() ^ Stream::skipWhite);
      break;
    default:
      in.clearState();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  const std::size_t ops = size < operationCount ? size : operationCount;
  std::uint8_t operations[operationCount];
  if (ops > 0) std::memcpy(operations, data, ops);
  // An exact copy of the text, so that a read one byte past it is caught.
  const std::size_t textSize = size - ops;
  auto* bytes = new std::uint8_t[textSize == 0 ? 1 : textSize];
  if (textSize > 0) std::memcpy(bytes, data + ops, textSize);

  auto* file = new RamFile;
  file->open(bytes, static_cast<std::int32_t>(textSize));
  {
    TIStream in(true, file);
    // Every step takes a character or fails; a cleared state lets the
    // reading go on, and the bound keeps putback from looping for ever.
    for (std::size_t n = 0; n < 4 * textSize + 16 && ops > 0; ++n) {
      step(in, operations[n % ops]);
      if (!in.good()) {
        in.clearState();
        (void)in.get();
      }
    }
  }
  file->release();
  delete[] bytes;
  return 0;
}
