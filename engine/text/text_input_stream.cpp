/*
 * Turns the characters of a File into integers, floating values, tokens and raw runs of bytes.
 * Each read passes inputPrefix first, which refuses once any state bit is set and, for formatted
 * reads, skips white space. Numbers are then collected character by character into a small local
 * text, looking at a character before taking it, so what does not belong stays for the next read.
 * The text is converted and fitted to the target's range, and problems are left in the state bits.
 * Characters taken too far are returned by stepBack, which moves the file itself and so needs one
 * that can seek.
 */
#include "engine/text/text_input_stream.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "engine/file/file.h"
#include "engine/file/string_file.h"

namespace {

// The longest integer text kept: enough for every 32-bit value in any base
// with its sign and prefix; longer digit runs are left for the next read.
constexpr std::int32_t maxIntegerText = 15;

// Floating texts longer than these fail (and are still converted).
constexpr std::int32_t maxFloatText = 20;
constexpr std::int32_t maxDoubleText = 28;
// Also sizes the buffer in readFloating, so it must stay the largest of the three limits.
constexpr std::int32_t maxLongDoubleText = 32;

// The white space of the C locale, fixed so that no locale changes it.
bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(int c) { return c >= '0' && c <= '9'; }

int digitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Larger than any base, so a character that is no digit fails the test in fitsBase.
  return 99;
}

bool fitsBase(int c, int base) {
  if (base == 16) return digitValue(c) < 16;
  if (base == 8) return c >= '0' && c <= '7';
  // Base 0, not yet settled by a prefix, accepts decimal digits.
  return isDigit(c);
}

// The conversion of a collected integer text with the 32-bit range rules of
// the classic library: signed values clamp to the nearest limit, unsigned
// ones to all bits set; a negative unsigned text wraps.
struct Converted {
  std::int64_t value;
  bool overflow;
  bool negative = false;
};

// Expects a text readInteger has collected and does not check the digits again. For "-0x1F" in
// base 16 it notes the sign, steps over "0x" and returns 1 * 16 + 15 = 31.
std::uint64_t magnitudeOf(const char* text, int base, bool& negative) {
  const char* p = text;
  negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  if (base == 0) base = 10;
  // At most 15 characters: the magnitude stays far below 2^64.
  std::uint64_t magnitude = 0;
  for (; *p != 0; ++p) magnitude = magnitude * static_cast<std::uint64_t>(base) + digitValue(*p);
  return magnitude;
}

Converted toSigned32(const char* text, int base) {
  bool negative;
  std::uint64_t magnitude = magnitudeOf(text, base, negative);
  if (negative) {
    // The negative side reaches one further than the positive: 2147483648 is exact here but
    // overflows without the sign. Negating in 64 bits keeps that case defined.
    if (magnitude > 0x80000000ull) return {std::numeric_limits<std::int32_t>::min(), true};
    return {-static_cast<std::int64_t>(magnitude), false};
  }
  if (magnitude > 0x7FFFFFFFull) return {std::numeric_limits<std::int32_t>::max(), true};
  return {static_cast<std::int64_t>(magnitude), false};
}

Converted toUnsigned32(const char* text, int base) {
  bool negative;
  std::uint64_t magnitude = magnitudeOf(text, base, negative);
  if (magnitude > 0xFFFFFFFFull) return {0xFFFFFFFFll, true};
  std::uint32_t value = static_cast<std::uint32_t>(magnitude);
  // Modulo 2^32, so "-1" gives 0xFFFFFFFF. The negative flag travels along because the uint16 case
  // must tell this from a positive text with the same bits.
  if (negative) value = 0u - value;
  return {static_cast<std::int64_t>(value), false, negative};
}

}  // namespace

TIStream::TIStream() { addInitialFlags(skipWhite); }

TIStream::TIStream(bool retain, File* file) {
  addInitialFlags(skipWhite);
  attach(retain, file);
}

// Even a lone end bit refuses the read and adds fail, so a loop that tests only fail stops one
// read after the end. An unformatted read zeroes count_ even when refused; a formatted one leaves
// it alone.
bool TIStream::inputPrefix(bool formatted) {
  if (!formatted) count_ = 0;
  if (state_ != 0) {
    state_ |= fail;
    return false;
  }
  if (formatted && (flags_ & skipWhite)) {
    for (;;) {
      int c = checkedChar(file_->peekChar());
      if (c < 0) {
        state_ |= end | fail;
        return false;
      }
      // The first character that is not white space is only peeked at, so it is still there for
      // the read that follows.
      if (!isSpace(c)) break;
      file_->skipChar();
    }
  }
  return true;
}

void TIStream::stepBack(std::int32_t n) {
  if (n <= 0) return;
  // Peeking settles whether the file holds a character: when it does, the
  // file's position lies one past it and that one must be stepped over too.
  int held = file_->peekChar();
  dropHeldChar();
  // With n = 1 and a character held, the file stands two past the wanted place and seeks by -2; at
  // the end of the data nothing is held and it seeks by -1.
  if (file_->seekRelative(-(n + (held >= 0 ? 1 : 0))) == -1) state_ |= fail;
}

// Meeting the end sets no end bit here, unlike get(), so looking ahead does not spoil the stream
// for a later call.
int TIStream::peek() {
  if (!inputPrefix(false)) return -1;
  return checkedChar(file_->peekChar());
}

int TIStream::get() {
  if (!inputPrefix(false)) return -1;
  int c = checkedChar(file_->getChar());
  if (c < 0) {
    // Only end is set, since -1 already tells the caller; get(char&) has no such return value and
    // sets fail too.
    state_ |= end;
    return -1;
  }
  count_ = 1;
  return c;
}

TIStream& TIStream::get(char& c) {
  if (!inputPrefix(false)) return *this;
  int got = checkedChar(file_->getChar());
  if (got < 0) {
    state_ |= end | fail;
    return *this;
  }
  count_ = 1;
  c = static_cast<char>(got);
  return *this;
}

TIStream& TIStream::read(void* buffer, std::int32_t n) {
  if (!inputPrefix(false)) return *this;
  if (n <= 0) return *this;
  count_ = file_->getBytes(buffer, n);
  if (count_ < n) state_ |= file_->lastReadFailed() ? end | fail | bad : end | fail;
  return *this;
}

TIStream& TIStream::get(char* buffer, std::int32_t size, char delimiter) {
  return getDelimited(buffer, size, delimiter, extractDelimiter_);
}

TIStream& TIStream::getline(char* buffer, std::int32_t size, char delimiter) {
  extractDelimiter_ = true;
  return getDelimited(buffer, size, delimiter, true);
}

// Shared by get and getline. With size 5 and the text "abcd\n", four characters fill the buffer
// and the loop stops before looking at the delimiter, so even getline leaves it unread and the
// next getline yields an empty text with count 1.
TIStream& TIStream::getDelimited(char* buffer, std::int32_t size, char delimiter, bool takeDelimiter) {
  extractDelimiter_ = false;
  // The buffer is a text whatever happens below.
  if (buffer != nullptr && size > 0) buffer[0] = 0;
  if (!inputPrefix(false)) return *this;
  if (buffer == nullptr || size <= 0) return *this;
  // Characters come from the file as non-negative values, so a delimiter above 0x7F must be
  // widened unsigned or it would never match where char is signed.
  const int delim = static_cast<unsigned char>(delimiter);
  std::int32_t stored = 0;
  while (stored < size - 1) {
    int c = checkedChar(file_->peekChar());
    if (c < 0) {
      state_ |= end;
      // Tests the characters taken, not those stored: an empty line whose delimiter getline took
      // counts 1 and does not fail.
      if (count_ == 0) state_ |= fail;
      break;
    }
    if (c == delim) {
      if (takeDelimiter) {
        file_->skipChar();
        ++count_;
      }
      break;
    }
    file_->skipChar();
    buffer[stored++] = static_cast<char>(c);
    ++count_;
  }
  buffer[stored] = 0;
  return *this;
}

TIStream& TIStream::get(File* target, char delimiter) {
  if (!inputPrefix(false)) return *this;
  if (target == nullptr) {
    state_ |= fail;
    return *this;
  }
  const int delim = static_cast<unsigned char>(delimiter);
  for (;;) {
    int c = checkedChar(file_->peekChar());
    if (c < 0) {
      state_ |= end;
      break;
    }
    if (c == delim) break;
    // Put before it is skipped, so a character the target refuses stays unread and uncounted.
    if (target->putChar(c) != 0) {
      state_ |= fail;
      break;
    }
    file_->skipChar();
    ++count_;
  }
  return *this;
}

// The value of c is not written back or compared; the stream only moves, and the next read returns
// what the file holds there. It is refused after the end was met, because the state is no longer
// clear.
TIStream& TIStream::putback(char c) {
  if (!inputPrefix(false)) return *this;
  if (static_cast<unsigned char>(c) == 0xFF) {
    state_ |= fail;
    return *this;
  }
  stepBack(1);
  return *this;
}

TIStream& TIStream::operator>>(char& c) {
  if (!inputPrefix(true)) return *this;
  int got = checkedChar(file_->getChar());
  if (got < 0) {
    // Reached at the end only when white space is not being skipped; otherwise inputPrefix has
    // already met the end and set end and fail.
    state_ |= end | bad;
    return *this;
  }
  c = static_cast<char>(got);
  return *this;
}

// Returns false only when inputPrefix refuses, and the caller's variable is then untouched. With
// no base flag set the text decides: "0x1F" reads as 31, "017" as 15 and "17" as 17. If several
// flags are set, dec wins over hex and hex over oct.
bool TIStream::readInteger(std::int64_t& value, Width width, bool failOnOverflow) {
  int base = 0;
  if (flags_ & dec) {
    base = 10;
  } else if (flags_ & hex) {
    base = 16;
  } else if (flags_ & oct) {
    base = 8;
  }
  if (!inputPrefix(true)) return false;

  char text[maxIntegerText + 1];
  std::int32_t n = 0;
  bool digits = false;
  int c = checkedChar(file_->peekChar());
  if (c == '+' || c == '-') {
    text[n++] = static_cast<char>(c);
    c = checkedChar(file_->nextChar());
  }
  if (c == '0') {
    text[n++] = '0';
    // The zero counts as a digit by itself, so "0" is a full number. In "08" with no base flag it
    // selects octal, the 8 does not fit, and the read gives 0 with the 8 left unread.
    digits = true;
    c = checkedChar(file_->nextChar());
    if ((c == 'x' || c == 'X') && (base == 0 || base == 16)) {
      text[n++] = static_cast<char>(c);
      base = 16;
      c = checkedChar(file_->nextChar());
    } else if (c >= 0 && base == 0) {
      base = 8;
    }
  }
  while (n < maxIntegerText && c >= 0 && fitsBase(c, base)) {
    text[n++] = static_cast<char>(c);
    digits = true;
    c = checkedChar(file_->nextChar());
  }
  text[n] = 0;

  if (!digits) {
    // A lone sign is given back; the stream has failed either way.
    stepBack(n);
    state_ |= fail;
    // Returning true makes the caller store this 0, so a text without digits clears the target as
    // well as failing.
    value = 0;
    return true;
  }
  const bool isSigned = width == Width::int16 || width == Width::int32;
  Converted converted = isSigned ? toSigned32(text, base) : toUnsigned32(text, base);
  value = converted.value;
  switch (width) {
    case Width::int32:
    case Width::uint32:
      if (converted.overflow && failOnOverflow) state_ |= fail;
      break;
    case Width::int16:
      // Values already clamped to 32 bits are caught here too, so the overflow flag needs no test
      // of its own.
      if (value > 32767) {
        value = 32767;
        state_ |= fail;
      } else if (value < -32768) {
        value = -32768;
        state_ |= fail;
      }
      break;
    case Width::uint16: {
      // A negative text of magnitude up to 32768 wraps into the top half;
      // a positive one with the same bits is out of range all the same.
      const std::uint32_t wrapped = static_cast<std::uint32_t>(value);
      // "-1" wraps to 0xFFFFFFFF and gives 65535, and "-32768" wraps to 0xFFFF8000 and gives
      // 32768, while "-32769" falls just below the bound and fails. A positive 4294967295 fails
      // for lack of the sign.
      if (converted.overflow || (wrapped > 0xFFFFu && (!converted.negative || wrapped < 0xFFFF8000u))) {
        value = 0xFFFF;
        state_ |= fail;
      } else {
        value = wrapped & 0xFFFFu;
      }
      break;
    }
  }
  return true;
}

TIStream& TIStream::operator>>(int& v) {
  std::int64_t value;
  // The one caller that passes false: 3000000000 is stored as 2147483647 and the state does not
  // show it.
  if (readInteger(value, Width::int32, false)) v = static_cast<int>(value);
  return *this;
}

TIStream& TIStream::operator>>(long& v) {
  std::int64_t value;
  if (readInteger(value, Width::int32, true)) v = static_cast<long>(value);
  return *this;
}

TIStream& TIStream::operator>>(short& v) {
  std::int64_t value;
  if (readInteger(value, Width::int16, true)) v = static_cast<short>(value);
  return *this;
}

TIStream& TIStream::operator>>(unsigned int& v) {
  std::int64_t value;
  if (readInteger(value, Width::uint32, true)) v = static_cast<unsigned int>(value);
  return *this;
}

TIStream& TIStream::operator>>(unsigned long& v) {
  std::int64_t value;
  if (readInteger(value, Width::uint32, true)) v = static_cast<unsigned long>(value);
  return *this;
}

TIStream& TIStream::operator>>(unsigned short& v) {
  std::int64_t value;
  if (readInteger(value, Width::uint16, true)) v = static_cast<unsigned short>(value);
  return *this;
}

bool TIStream::readFloating(long double& value, std::int32_t maxLength, bool longDouble) {
  if (!inputPrefix(true)) return false;

  char text[maxLongDoubleText + 1];
  std::int32_t n = 0;
  std::int32_t exponentAt = -1;
  bool point = false;
  bool digitBeforeExponent = false;
  bool digitAfterExponent = false;
  bool reachedEnd = false;
  while (n < maxLength) {
    int c = checkedChar(file_->peekChar());
    if (c < 0) {
      reachedEnd = true;
      break;
    }
    bool fits;
    if (c == '+' || c == '-') {
      // A sign leads the number or its exponent.
      fits = n == 0 || (exponentAt >= 0 && n == exponentAt + 1);
    } else if (c == '.') {
      fits = !point && exponentAt < 0;
    } else if (c == 'e' || c == 'E') {
      // A mark is accepted even before any digit; "e5" is collected whole and then fails below
      // because digitBeforeExponent stayed false.
      fits = exponentAt < 0;
    } else {
      fits = isDigit(c);
    }
    if (!fits) break;
    file_->skipChar();
    text[n] = static_cast<char>(c);
    if (c == '.') point = true;
    if (c == 'e' || c == 'E') exponentAt = n;
    if (isDigit(c)) (exponentAt < 0 ? digitBeforeExponent : digitAfterExponent) = true;
    ++n;
  }
  if (n == 0) {
    state_ |= fail;
    if (reachedEnd) state_ |= end;
    return false;
  }
  // A text of exactly maxLength characters fails as well, since the loop stops there without
  // knowing whether more follows. This is judged before an unfinished exponent is given back, so
  // those characters count.
  if (!digitBeforeExponent || n >= maxLength) state_ |= fail;

  // An exponent mark (and its sign) with no digit after it is not part of
  // the number: it goes back to the stream, and the rest converts whole.
  if (exponentAt >= 0 && !digitAfterExponent) {
    // For "1e+x" the text is "1e+" with exponentAt 1: two characters go back, "1" is converted,
    // and the next read starts at the "e".
    stepBack(n - exponentAt);
    n = exponentAt;
    // The characters just given back are still to be read, so the stream is not at its end.
    reachedEnd = false;
  }
  if (reachedEnd) state_ |= end;
  text[n] = 0;
  // Widening the strtod result to long double is exact, so float and double targets get precisely
  // the double that strtod chose.
  value = longDouble ? std::strtold(text, nullptr) : static_cast<long double>(std::strtod(text, nullptr));
  return true;
}

// Range clamps leave the state alone: 1e50 becomes FLT_MAX and 1e-40 becomes FLT_MIN without fail.
TIStream& TIStream::operator>>(float& v) {
  long double value;
  if (!readFloating(value, maxFloatText, false)) return *this;
  double d = static_cast<double>(value);
  if (d > FLT_MAX) {
    d = FLT_MAX;
  } else if (d < -FLT_MAX) {
    d = -FLT_MAX;
  } else if (d > 0 && d < FLT_MIN) {
    d = FLT_MIN;
  } else if (d < 0 && d > -FLT_MIN) {
    d = -FLT_MIN;
  }
  v = static_cast<float>(d);
  return *this;
}

TIStream& TIStream::operator>>(double& v) {
  long double value;
  if (readFloating(value, maxDoubleText, false)) v = static_cast<double>(value);
  return *this;
}

TIStream& TIStream::operator>>(long double& v) {
  long double value;
  if (readFloating(value, maxLongDoubleText, true)) v = value;
  return *this;
}

TIStream& TIStream::operator>>(String& s) {
  if (!inputPrefix(true)) return *this;
  // width() - 1 characters at most; 0 means no limit.
  const std::int64_t limit = width_ > 0 ? width_ - 1 : std::numeric_limits<std::int64_t>::max();
  // Cleared only once the read goes ahead; a refused read keeps the width.
  width_ = 0;

  const bool quoted = checkedChar(file_->peekChar()) == '"';
  if (quoted) file_->skipChar();
  std::string token;
  // Width 5 allows four characters, so "abcdef" yields "abcd" and leaves "ef". A token cut by the
  // limit also leaves its terminator unread, be it white space or the closing quote.
  while (static_cast<std::int64_t>(token.size()) < limit) {
    int c = checkedChar(file_->peekChar());
    if (c < 0) {
      state_ |= end;
      if (token.empty()) state_ |= fail | bad;
      break;
    }
    file_->skipChar();
    // The terminator has already been taken and is dropped, so the next read starts after it.
    if (quoted ? c == '"' : isSpace(c)) break;
    token.push_back(static_cast<char>(c));
  }
  // Covers "" between quotes and a width of 1; s still becomes empty.
  if (token.empty()) state_ |= fail;
  s = String::fromBytes(token.data(), static_cast<std::uint32_t>(token.size()));
  return *this;
}

TIStream& TIStream::operator>>(bool& v) {
  String token;
  *this >> token;
  // Also the way out when the token read was refused, leaving v unchanged. An unknown word is
  // consumed all the same.
  if (token.isEmpty()) return *this;
  token.toUpper();
  if (token == "TRUE") {
    v = true;
  } else if (token == "FALSE") {
    v = false;
  }
  return *this;
}

TIStream& TIStream::copyTo(File* target) {
  // Being a formatted read, the copy loses leading white space while skipWhite is set, and a
  // source with nothing else left fails here before target is looked at.
  if (!inputPrefix(true)) return *this;
  if (target == nullptr) {
    state_ |= fail;
    return *this;
  }
  // Only the end of the data is an end: a read that fails, or a failed put,
  // leaves the copy cut short, and it fails.
  state_ |= copyRemaining(*file_, *target) == CopyResult::copied ? end : fail;
  return *this;
}

// Passing false hands the new StringFile's reference to the stream, so nothing here has to release
// it.
TIStringStream::TIStringStream(const String& text) { attach(false, new StringFile(text)); }

void TIStringStream::setString(const String& text) { attach(false, new StringFile(text)); }
