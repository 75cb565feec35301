#include "engine/text/text_output_stream.h"

#include <cfloat>
#include <cstring>
#include <vector>

#include "engine/file/file.h"
#include "engine/file/string_file.h"
#include "platform/base/format.h"

namespace {

// Outputs up to this size are assembled and written in one piece.
constexpr std::int32_t assembleLimit = 256;

// The widest fixed-notation text of a double ("%.15Lf" of 1.8e308) fits.
constexpr std::size_t floatingBufferSize = 400;

// Floating output never shows more digits than a double holds.
constexpr unsigned maxPrecision = 15;

// The widest of a long double, which goes up to about 1.19e4932: a sign, its
// digits, the point, the decimals and the terminator.
constexpr std::size_t longFloatingBufferSize = 1 + (LDBL_MAX_10_EXP + 1) + 1 + maxPrecision + 1;

std::int32_t lengthOf(const char* text) { return static_cast<std::int32_t>(std::strlen(text)); }

}  // namespace

TOStream::TOStream(bool retain, File* file) { attach(retain, file); }

bool TOStream::outputPrefix() {
  if (state_ != 0) {
    state_ |= fail;
    return false;
  }
  return true;
}

void TOStream::outputSuffix() {
  width_ = 0;
  if (flags_ & unitBuffer) dropHeldChar();
}

void TOStream::writeBytes(const char* bytes, std::int32_t count) {
  if (count <= 0 || (state_ & (fail | bad))) return;
  if (file_->write(bytes, count) != count) state_ |= fail | bad;
}

void TOStream::writePadded(const char* prefix, std::int32_t prefixLength, const char* body,
                           std::int32_t bodyLength) {
  std::int64_t pad = static_cast<std::int64_t>(width_) - prefixLength - bodyLength;
  if (pad < 0) pad = 0;
  // Whatever the file read ahead is not where this output goes.
  dropHeldChar();
  enum { padFirst, padInside, padLast } where = padFirst;
  if (flags_ & internal) {
    where = padInside;
  } else if (flags_ & left) {
    where = padLast;
  }

  if (pad + prefixLength + bodyLength <= assembleLimit) {
    char out[assembleLimit];
    std::int32_t n = 0;
    auto append = [&](const char* text, std::int32_t length) {
      std::memcpy(out + n, text, static_cast<std::size_t>(length));
      n += length;
    };
    auto appendPad = [&] {
      std::memset(out + n, fill_, static_cast<std::size_t>(pad));
      n += static_cast<std::int32_t>(pad);
    };
    if (where == padFirst) appendPad();
    append(prefix, prefixLength);
    if (where == padInside) appendPad();
    append(body, bodyLength);
    if (where == padLast) appendPad();
    writeBytes(out, n);
    return;
  }

  // A wide field: the pad goes out in blocks of the fill character.
  auto writePad = [&] {
    char block[assembleLimit];
    std::memset(block, fill_, sizeof block);
    for (std::int64_t left = pad; left > 0 && !(state_ & (fail | bad));) {
      std::int32_t chunk = left < assembleLimit ? static_cast<std::int32_t>(left) : assembleLimit;
      writeBytes(block, chunk);
      left -= chunk;
    }
  };
  if (where == padFirst) writePad();
  writeBytes(prefix, prefixLength);
  if (where == padInside) writePad();
  writeBytes(body, bodyLength);
  if (where == padLast) writePad();
}

TOStream& TOStream::put(char c) {
  if (!outputPrefix()) return *this;
  if (file_->putChar(static_cast<unsigned char>(c)) != 0) state_ |= fail | bad;
  outputSuffix();
  return *this;
}

TOStream& TOStream::write(const void* bytes, std::int32_t count) {
  if (!outputPrefix()) return *this;
  dropHeldChar();
  if (count > 0 && file_->write(bytes, count) != count) state_ |= fail | bad;
  outputSuffix();
  return *this;
}

TOStream& TOStream::operator<<(const char* text) {
  if (!outputPrefix()) return *this;
  if (text == nullptr) text = "";
  writePadded("", 0, text, lengthOf(text));
  outputSuffix();
  return *this;
}

TOStream& TOStream::operator<<(char c) {
  if (!outputPrefix()) return *this;
  writePadded("", 0, &c, 1);
  outputSuffix();
  return *this;
}

TOStream& TOStream::writeSigned(std::int64_t v, int bits) {
  return writeInteger(static_cast<std::uint64_t>(v), v < 0, true, bits);
}

TOStream& TOStream::writeUnsigned(std::uint64_t v, int bits) { return writeInteger(v, false, false, bits); }

TOStream& TOStream::writeInteger(std::uint64_t pattern, bool negative, bool isSigned, int bits) {
  if (!outputPrefix()) return *this;
  const bool upper = (flags_ & upperCase) != 0;
  const std::uint64_t mask = bits >= 64 ? ~0ull : (1ull << bits) - 1;
  char body[32];
  const char* prefix = "";
  if (flags_ & hex) {
    plat::format(body, sizeof body, upper ? "%llX" : "%llx", static_cast<unsigned long long>(pattern & mask));
    if ((flags_ & showBase) && pattern != 0) prefix = upper ? "0X" : "0x";
  } else if (flags_ & oct) {
    plat::format(body, sizeof body, "%llo", static_cast<unsigned long long>(pattern & mask));
    if ((flags_ & showBase) && pattern != 0) prefix = "0";
  } else {
    if (isSigned) {
      plat::format(body, sizeof body, "%lld", static_cast<long long>(pattern));
    } else {
      plat::format(body, sizeof body, "%llu", static_cast<unsigned long long>(pattern));
    }
    if ((flags_ & showPos) && pattern != 0 && !negative) prefix = "+";
  }
  writePadded(prefix, lengthOf(prefix), body, lengthOf(body));
  outputSuffix();
  return *this;
}

TOStream& TOStream::writeFloating(long double v) {
  if (!outputPrefix()) return *this;
  const bool upper = (flags_ & upperCase) != 0;
  // Precision above 15 (or negative) asks for more than a double holds.
  unsigned precision = static_cast<unsigned>(precision_);
  if (precision > maxPrecision) precision = maxPrecision;
  char letter = upper ? 'G' : 'g';
  if ((flags_ & floatField) == fixed) {
    letter = 'f';
  } else if ((flags_ & floatField) == scientific) {
    letter = upper ? 'E' : 'e';
  }
  char format[16];
  plat::format(format, sizeof format, "%%%s%s.%uL%c", (flags_ & showPos) ? "+" : "",
               (flags_ & showPoint) ? "#" : "", precision, letter);
  char shortText[floatingBufferSize];
  std::vector<char> longText;
  char* text = shortText;
  if (plat::format(shortText, sizeof shortText, format, v) < 0) {
    // Only a long double in fixed notation is this wide; cut, it would read
    // back as a number many times smaller.
    longText.resize(longFloatingBufferSize);
    text = longText.data();
    plat::format(text, longText.size(), format, v);
  }
  // The sign is the prefix, so that internal padding goes between the sign
  // and the digits.
  std::int32_t prefixLength = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  writePadded(text, prefixLength, text + prefixLength, lengthOf(text) - prefixLength);
  outputSuffix();
  return *this;
}

TOStream& TOStream::operator<<(const void* pointer) {
  if (!outputPrefix()) return *this;
  const char* prefix = ((flags_ & upperCase) && pointer != nullptr) ? "0X" : "0x";
  // The digits alone: the system formatter would add its own "0x" (or
  // write "(nil)").
  char body[32];
  plat::format(body, sizeof body, "%0*llX", static_cast<int>(2 * sizeof pointer),
               static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)));
  writePadded(prefix, 2, body, lengthOf(body));
  outputSuffix();
  return *this;
}

TOStream& TOStream::copyFrom(File* other) {
  if (!outputPrefix()) return *this;
  if (other == nullptr) {
    state_ |= fail;
    return *this;
  }
  dropHeldChar();
  switch (copyRemaining(*other, *file_)) {
    case CopyResult::copied:
      break;
    case CopyResult::writeFailed:
      state_ |= fail | bad;
      break;
    case CopyResult::sameFile:
    case CopyResult::readFailed:
      state_ |= fail;
      break;
  }
  outputSuffix();
  return *this;
}

TOStream& TOStream::flush() {
  dropHeldChar();
  return *this;
}

TOStringStream::TOStringStream() { attach(false, new StringFile); }

String TOStringStream::string() const {
  // Someone may have attached another kind of file since.
  auto* content = dynamic_cast<StringFile*>(file_);
  return content != nullptr ? content->string() : String();
}
