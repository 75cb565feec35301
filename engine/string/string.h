#pragma once
// The engine's one text type: a single pointer to characters that live in a
// reference-counted block, shared on copy and copied on the first write
// through a sharer.
//
// Block layout, in front of the characters: reference count (int32),
// capacity (uint32), length (uint32); then capacity + 1 character bytes, the
// byte after the last one in use always 0. Every empty String points at one
// static block whose count never reaches zero.
//
// Text is byte text. All internals copy by length, never by strlen, so bytes
// of any value (zero included) survive the editing operations; only the
// constructors from a C text stop at its terminating zero. Build binary
// contents with fromBytes.

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <vector>

class String {
 public:
  // A count of all bits set means "all that there are".
  static constexpr std::uint32_t all = 0xFFFFFFFFu;

  // Comparison is case-sensitive while this is greater than 0. Callers that
  // want a case-insensitive comparison decrement it before and increment it
  // after; nested decrements stay case-insensitive.
  static std::int32_t caseSensitive;

  String();
  String(const char* text, std::uint32_t count = all);  // NOLINT: implicit from text
  String(const char* text, std::uint32_t pos, std::uint32_t count);
  String(const String& s, std::uint32_t pos, std::uint32_t count);
  String(const String& other);
  String(String&& other) noexcept;
  ~String();

  // A new block of count copies of ch.
  static String allocateFilled(std::uint32_t count, char ch);
  // A new block holding exactly count bytes of data, zero bytes included.
  static String fromBytes(const void* data, std::uint32_t count);

  String& operator=(const String& s);
  String& operator=(String&& s) noexcept;
  String& operator=(const char* text);

  String& assign(const String& s, std::uint32_t pos = 0, std::uint32_t count = all);
  // The editing primitive: replaces count characters at pos by sCount
  // characters of s from sPos. Returns the address of position pos after the
  // edit. pos must not exceed the length.
  char* replace(std::uint32_t pos, std::uint32_t count, const String& s, std::uint32_t sPos = 0,
                std::uint32_t sCount = all);
  String& append(const String& s, std::uint32_t sPos = 0, std::uint32_t sCount = all);
  String& insert(std::uint32_t pos, const String& s, std::uint32_t sPos = 0, std::uint32_t sCount = all);
  String& erase(std::uint32_t pos, std::uint32_t count = all);
  String& appendFill(std::uint32_t count, char ch);
  void resize(std::uint32_t n, char ch = 0);
  void reserve(std::uint32_t n);
  void unshare();
  char* toLower();
  char* toUpper();
  // Every occurrence of from, left to right and without overlaps, replaced
  // by to, in one pass over the text.
  void replaceAll(const String& from, const String& to);
  // replaceAll, but false, with the text as it was, when the result would
  // be longer than limit (a replacement that grows the text, under a text of
  // many occurrences).
  bool replaceAllWithin(const String& from, const String& to, std::uint32_t limit);
  String& operator+=(const String& s) { return append(s); }

  // Inline: texts are compared by length first, many times a think.
  std::uint32_t length() const {
    std::uint32_t n;
    std::memcpy(&n, text_ - sizeof n, sizeof n);
    return n;
  }
  bool isEmpty() const { return length() == 0; }
  const char* text() const { return text_; }
  char operator[](std::uint32_t pos) const { return text_[pos]; }
  // The characters for writing in place: unshares first. Writes must stay
  // within the length.
  char* writableText();

  String substr(std::uint32_t pos, std::uint32_t count = all) const;
  std::int32_t find(const String& s, std::uint32_t pos = 0) const;
  std::int32_t findFirstOf(const String& set, std::uint32_t pos = 0) const;
  int compare(std::uint32_t pos, std::uint32_t count, const String& s, std::uint32_t sPos = 0,
              std::uint32_t sCount = all) const;
  int compare(const String& s) const { return compare(0, length(), s, 0, s.length()); }
  std::uint32_t split(const String& separators, std::vector<String>& out) const;
  std::int32_t hash() const;
  std::uint32_t copy(char* buffer, std::uint32_t count, std::uint32_t pos = 0) const;

  // printf-style formatting into out. format cuts at 4095 characters and
  // vformat at 2047; both return the formatter's result, negative when the
  // text was cut.
  static int format(String& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  static int vformat(String& out, const char* fmt, va_list args);
  // scanf-style reading: the number of fields assigned, or -1 when the text
  // ends before the first conversion.
  static int scan(const String& s, const char* fmt, ...);

  // Block inspection, for tests and diagnostics.
  std::int32_t referenceCount() const;
  std::uint32_t capacity() const;
  const void* block() const;
  bool sharesBlockWith(const String& other) const { return text_ == other.text_; }

 private:
  explicit String(char* text) : text_(text) {}
  char* text_;
};

// Formats into one static String that the next call overwrites.
const String& formatString(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Inline for its quick answers: a shared block, or different lengths.
inline bool operator==(const String& a, const String& b) {
  if (a.sharesBlockWith(b)) return true;
  // Texts of different lengths differ in any case mode.
  if (a.length() != b.length()) return false;
  // Case-sensitive, texts whose first bytes differ differ (an empty text's
  // first byte is its terminating 0, as is the other's).
  if (String::caseSensitive > 0 && a[0] != b[0]) return false;
  return a.compare(0, a.length(), b, 0, b.length()) == 0;
}
bool operator==(const String& a, const char* b);
// Equal texts whatever the case of their letters and whatever the global
// case switch says: for names a file or a table matches without regard to case.
bool equalIgnoringCase(const String& a, const String& b);
inline bool operator!=(const String& a, const String& b) { return !(a == b); }
inline bool operator!=(const String& a, const char* b) { return !(a == b); }
String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);
String operator+(const char* a, const String& b);
