#pragma once
// Human-readable text input over a File: white-space separated tokens,
// integers in decimal, octal or hexadecimal, floating values, strings that
// may be quoted, and truth words. Like every stream it never reports: a
// failure sets state bits, every later read does nothing, and the caller
// tests the state once after a whole record.
//
// Reads that decide on a character without taking it leave it held in the
// file (Streambuf::peekChar), so the next read of any kind sees it first.
// A read of the file that fails is no end of the data: wherever a read
// stops at the end, a failed one also sets fail and bad.
//
// The file formats' "long" is 32 bits: every integer read converts with
// 32-bit range rules whatever the width of the C++ type it lands in.

#include <cstdint>

#include "engine/stream/stream.h"
#include "engine/string/string.h"

class File;

class TIStream : public virtual Stream {
 public:
  // No file: bad from the start. Skipping white space is on.
  TIStream();
  // With retain the stream takes its own reference, else it takes over one
  // the caller hands to it.
  TIStream(bool retain, File* file);
  TIStream(const TIStream& other) = default;
  TIStream& operator=(const TIStream& other) = default;
  ~TIStream() override = default;

  // Unformatted reads never skip white space and reset count() first.

  // The next character without taking it, or -1 (also when not usable).
  int peek();
  // The next character, or -1 at the end (which sets end).
  int get();
  // The end sets end and fail and leaves c unchanged.
  TIStream& get(char& c);
  // Fewer than n bytes delivered set end and fail (and bad when the
  // file's read failed).
  TIStream& read(void* buffer, std::int32_t n);
  // Stores at most size - 1 characters and a terminating zero (when size >
  // 0), stopping before the delimiter, which stays unread. The end sets end,
  // and fail as well when nothing was read.
  TIStream& get(char* buffer, std::int32_t size, char delimiter = '\n');
  // The same, but a delimiter found is taken and counted.
  TIStream& getline(char* buffer, std::int32_t size, char delimiter = '\n');
  // Moves characters into target until the delimiter (left unread) or the
  // end (sets end); a failed put sets fail.
  TIStream& get(File* target, char delimiter = '\n');
  // Steps back over the last character taken. A file that cannot step back,
  // or c being the byte 0xFF, sets fail.
  TIStream& putback(char c);
  int sync() { return 0; }
  // Characters taken by the last unformatted read.
  std::int32_t count() const { return count_; }

  // Formatted reads skip white space first while skipWhite is set.

  // The end sets end and bad and leaves c unchanged.
  TIStream& operator>>(char& c);
  // Out of the 32-bit range: the nearest limit, state untouched.
  TIStream& operator>>(int& v);
  // Out of the 32-bit range: the nearest limit and fail.
  TIStream& operator>>(long& v);
  // Out of -32768..32767: the nearest limit and fail.
  TIStream& operator>>(short& v);
  // Out of the 32-bit range: 0xFFFFFFFF and fail. A negative text wraps.
  TIStream& operator>>(unsigned int& v);
  TIStream& operator>>(unsigned long& v);
  // Above 65535 (after a negative text of magnitude up to 32768 wraps): 0xFFFF
  // and fail.
  TIStream& operator>>(unsigned short& v);
  // Clamped to the finite float range; a non-zero value never becomes 0.
  TIStream& operator>>(float& v);
  TIStream& operator>>(double& v);
  TIStream& operator>>(long double& v);
  // A token up to the next white space, or between double quotes (white
  // space and line ends included, no escapes). width() - 1 limits its length
  // when width() is set; width() returns to 0. An empty token sets fail.
  TIStream& operator>>(String& s);
  // "TRUE" or "FALSE" in any letter case; any other token leaves v and the
  // state as they are.
  TIStream& operator>>(bool& v);
  // Copies every remaining character into target; a failed put sets fail.
  TIStream& copyTo(File* target);

 private:
  enum class Width { int16, int32, uint16, uint32 };

  // What every read does first; false when it must do nothing.
  bool inputPrefix(bool formatted);
  // Gives back the last n characters taken, and any character held after
  // them; a file that cannot step back sets fail.
  void stepBack(std::int32_t n);
  TIStream& getDelimited(char* buffer, std::int32_t size, char delimiter, bool takeDelimiter);
  // The integer reads share one path; the 32-bit value is stored through
  // the width the caller's type asks for.
  bool readInteger(std::int64_t& value, Width width, bool failOnOverflow);
  // Collects and converts a floating text of at most maxLength characters.
  // False when nothing was collected (the target stays unchanged).
  bool readFloating(long double& value, std::int32_t maxLength, bool longDouble);

  // When set, the next delimited read also takes its delimiter.
  bool extractDelimiter_ = false;
  std::int32_t count_ = 0;
};

// Text input over a String held in a StringFile of the stream's own.
class TIStringStream : public TIStream {
 public:
  explicit TIStringStream(const String& text = String());
  TIStringStream(const TIStringStream& other) = default;
  TIStringStream& operator=(const TIStringStream& other) = default;
  ~TIStringStream() override = default;

  // Starts over on a new text, with the state and format fields reset.
  void setString(const String& text);
};
