#pragma once
// The common base of the binary and text streams: the file they work on, the
// state word that turns every later operation into a no-op once something
// failed, and the formatting fields of the text streams.
//
// Streams never report: a reader streams a whole record and tests
// `failed()` once at the end.

#include <cstdint>

class File;

class Stream {
 public:
  // State bits.
  static constexpr int end = 0x1;   // the end of the data was reached
  static constexpr int fail = 0x2;  // an operation failed
  static constexpr int bad = 0x4;   // the file failed or is missing

  // Format bits, used by the text streams.
  static constexpr int skipWhite = 0x1;
  static constexpr int left = 0x2;
  static constexpr int right = 0x4;
  static constexpr int internal = 0x8;  // pad after the sign or base prefix
  static constexpr int dec = 0x10;
  static constexpr int oct = 0x20;
  static constexpr int hex = 0x40;
  static constexpr int showBase = 0x80;
  static constexpr int showPoint = 0x100;
  static constexpr int upperCase = 0x200;
  static constexpr int showPos = 0x400;
  static constexpr int scientific = 0x800;
  static constexpr int fixed = 0x1000;
  static constexpr int unitBuffer = 0x2000;
  static constexpr int baseField = dec | oct | hex;
  static constexpr int adjustField = left | right | internal;
  static constexpr int floatField = scientific | fixed;

  // No file: bad from the start.
  Stream();
  // Shares the other stream's file and copies its state and format fields.
  Stream(const Stream& other);
  Stream& operator=(const Stream& other);
  virtual ~Stream();

  // Replaces the file. With retain the stream takes a reference of its own;
  // without, it takes over one the caller hands to it. The format fields
  // return to their initial values; the state becomes 0 with a file, bad
  // without.
  void attach(bool retain, File* file);

  // Positioning drops the file's held character first; a failure (or no
  // file) sets fail.
  Stream& seek(std::int32_t position);
  Stream& seekRelative(std::int32_t offset);
  Stream& seekFromEnd(std::int32_t offset);
  // The file's position, or -1 (and fail) without a file or on failure.
  std::int32_t tell();

  File* file() const { return file_; }

  int state() const { return state_; }
  // Adds bits to the state.
  void setState(int bits) { state_ |= bits; }
  // Sets the state to exactly the given bits.
  void clearState(int state = 0) { state_ = state; }
  bool good() const { return state_ == 0; }
  // What a caller tests after a whole record.
  bool failed() const { return (state_ & (fail | bad)) != 0; }

  int flags() const { return flags_; }
  // Answers the previous flags.
  int setFlags(int flags);
  int precision() const { return precision_; }
  int setPrecision(int precision);
  char fill() const { return fill_; }
  char setFill(char fill);
  int width() const { return width_; }
  int setWidth(int width);

 protected:
  // Input streams skip white space from the start and after every attach.
  void addInitialFlags(int bits);
  // Drops the character the file read ahead for the text streams.
  void dropHeldChar();
  // Passes on a character the file gave (peekChar, getChar, nextChar). A -1
  // that stands for a failed read rather than the end of the data makes
  // the stream fail and go bad: a failing disk must not read as a short
  // file.
  int checkedChar(int c);

  File* file_ = nullptr;
  int state_ = bad;
  int flags_ = 0;
  int precision_ = 6;
  char fill_ = ' ';
  int width_ = 0;

 private:
  int initialFlags_ = 0;
};
