#include "engine/string/string.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "engine/thread/critical_section.h"
#include "platform/base/format.h"

namespace {

// The three words in front of every String's characters.
struct Header {
  std::int32_t count;
  std::uint32_t capacity;
  std::uint32_t length;
};
static_assert(sizeof(Header) == 12, "the characters start 12 bytes into a block");
static_assert(offsetof(Header, length) + sizeof(std::uint32_t) == sizeof(Header),
              "String::length reads the length just in front of the characters");

// The block every empty String points at. Its own count of 1 is never given
// back, so it is never freed; it is constant-initialised, so Strings built
// during other files' static initialisation already find it in place.
struct EmptyBlock {
  Header header;
  char text[1];
};
EmptyBlock emptyBlock = {{1, 0, 0}, {0}};

constexpr std::size_t kHeaderSize = sizeof(Header);

Header* headerOf(const char* text) {
  return reinterpret_cast<Header*>(const_cast<char*>(text) - kHeaderSize);
}

char* emptyText() {
  return reinterpret_cast<char*>(&emptyBlock) + kHeaderSize;
}

char* takeEmpty() {
  ++emptyBlock.header.count;
  return emptyText();
}

void release(char* text) {
  Header* header = headerOf(text);
  // The shared empty block's own reference keeps its count above 0; the
  // address test makes sure it is never handed to operator delete even so.
  if (--header->count == 0 && header != &emptyBlock.header) ::operator delete(header);
}

// A block of the given capacity and length, count 1, the byte after length
// set to 0. Both 0: the shared empty block, with a reference taken.
char* allocate(std::uint32_t capacity, std::uint32_t length) {
  if (capacity == 0 && length == 0) return takeEmpty();
  capacity = std::max(capacity, length);
  void* memory = ::operator new(static_cast<std::size_t>(capacity) + kHeaderSize + 1);
  new (memory) Header{1, capacity, length};
  char* text = static_cast<char*>(memory) + kHeaderSize;
  text[length] = 0;
  return text;
}

char* allocateCopy(std::uint32_t capacity, std::uint32_t length, const char* source) {
  char* text = allocate(capacity, length);
  if (length != 0) std::memcpy(text, source, length);
  return text;
}

// The length of a C text, looking at no more than limit bytes.
std::uint32_t boundedLength(const char* text, std::uint32_t limit) {
  if (limit == String::all) {
    std::size_t n = std::strlen(text);
    return n > limit ? limit : static_cast<std::uint32_t>(n);
  }
  // memchr stops at the first match, so it never reads past the terminator.
  const void* end = std::memchr(text, 0, limit);
  return end ? static_cast<std::uint32_t>(static_cast<const char*>(end) - text) : limit;
}

// n bytes each, a byte's case folded as the current locale folds it; zero
// bytes are compared like any other.
int compareIgnoringCase(const char* a, const char* b, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i]));
    const int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x - y;
  }
  return 0;
}

CriticalSection formatLock;
CriticalSection formatStringLock;
constexpr std::size_t kFormatBufferSize = 4096;
constexpr std::size_t kVformatBufferSize = 2048;

char* formatBuffer(char*& buffer) {
  if (!buffer) buffer = static_cast<char*>(::operator new(kFormatBufferSize));
  return buffer;
}

}  // namespace

bool equalIgnoringCase(const String& a, const String& b) {
  return a.length() == b.length() && compareIgnoringCase(a.text(), b.text(), a.length()) == 0;
}

std::int32_t String::caseSensitive = 1;

String::String() : text_(takeEmpty()) {}

String::String(const char* text, std::uint32_t count) {
  if (!text || !*text) {
    text_ = takeEmpty();
    return;
  }
  std::uint32_t n = boundedLength(text, count);
  text_ = allocateCopy(n, n, text);
}

String::String(const char* text, std::uint32_t pos, std::uint32_t count) {
  if (!text) {
    text_ = takeEmpty();
    return;
  }
  std::uint32_t textLength = boundedLength(text, all);
  pos = std::min(pos, textLength);
  std::uint32_t n = std::min(count, textLength - pos);
  text_ = allocateCopy(n, n, text + pos);
}

String::String(const String& s, std::uint32_t pos, std::uint32_t count) {
  std::uint32_t sLength = s.length();
  if (pos == 0 && count >= sLength) {
    text_ = s.text_;
    ++headerOf(text_)->count;
    return;
  }
  pos = std::min(pos, sLength);
  std::uint32_t n = std::min(count, sLength - pos);
  text_ = allocateCopy(n, n, s.text_ + pos);
}

String::String(const String& other) : text_(other.text_) { ++headerOf(text_)->count; }

String::String(String&& other) noexcept : text_(other.text_) { other.text_ = takeEmpty(); }

String::~String() { release(text_); }

String String::allocateFilled(std::uint32_t count, char ch) {
  char* text = allocate(count, count);
  if (count != 0) std::memset(text, static_cast<unsigned char>(ch), count);
  return String(text);
}

String String::fromBytes(const void* data, std::uint32_t count) {
  return String(allocateCopy(count, count, static_cast<const char*>(data)));
}

String& String::operator=(const String& s) {
  // Taking the new reference before dropping the old one keeps self-assignment
  // from freeing the block.
  ++headerOf(s.text_)->count;
  release(text_);
  text_ = s.text_;
  return *this;
}

String& String::operator=(String&& s) noexcept {
  if (this != &s) {
    release(text_);
    text_ = s.text_;
    s.text_ = takeEmpty();
  }
  return *this;
}

String& String::operator=(const char* text) { return *this = String(text); }

String& String::assign(const String& s, std::uint32_t pos, std::uint32_t count) {
  std::uint32_t sLength = s.length();
  if (pos == 0 && count >= sLength) return *this = s;
  pos = std::min(pos, sLength);
  replace(0, length(), s, pos, std::min(count, sLength - pos));
  return *this;
}

char* String::replace(std::uint32_t pos, std::uint32_t count, const String& s, std::uint32_t sPos,
                      std::uint32_t sCount) {
  Header* header = headerOf(text_);
  const std::uint32_t oldLength = header->length;
  // Positions past the end would write outside the block: limit them.
  pos = std::min(pos, oldLength);
  // s may be this very object: take its text and length before anything moves.
  const char* sText = s.text_;
  const std::uint32_t sLength = s.length();
  sPos = std::min(sPos, sLength);

  const std::uint32_t removed = std::min(count, oldLength - pos);
  const std::uint32_t inserted = std::min(sCount, sLength - sPos);
  const std::uint32_t tail = oldLength - removed - pos;
  const std::uint64_t wanted = static_cast<std::uint64_t>(oldLength) - removed + inserted;
  if (wanted > all) throw std::bad_alloc();
  const std::uint32_t newLength = static_cast<std::uint32_t>(wanted);

  if (newLength == 0) {
    release(text_);
    text_ = takeEmpty();
    return text_;
  }

  // Compared as addresses: s's text may belong to an unrelated block.
  const std::uintptr_t sAddress = reinterpret_cast<std::uintptr_t>(sText);
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(text_);
  const bool sourceInside = oldLength != 0 && sAddress >= start && sAddress < start + oldLength;
  if (header->count > 1 || header->capacity < newLength || sourceInside) {
    // Growth doubles the capacity, so that appending costs amortised
    // constant time. A block made only because the old one is shared or holds
    // the source doubles no more than the new length: doubling the old
    // block's room there would double it again at every such edit (s = s +
    // "x" in a loop reached gigabytes after thirty characters).
    const std::uint64_t doubled = 2 * static_cast<std::uint64_t>(std::min(header->capacity, newLength));
    const std::uint32_t capacity =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(newLength, doubled), all));
    char* text = allocate(capacity, newLength);
    if (pos != 0) std::memcpy(text, text_, pos);
    if (inserted != 0) std::memcpy(text + pos, sText + sPos, inserted);
    if (tail != 0) std::memcpy(text + pos + inserted, text_ + pos + removed, tail);
    release(text_);
    text_ = text;
    return text_ + pos;
  }

  if (tail != 0 && removed != inserted) std::memmove(text_ + pos + inserted, text_ + pos + removed, tail);
  // The source lies outside this block (tested above), so a plain copy is safe.
  if (inserted != 0) std::memcpy(text_ + pos, sText + sPos, inserted);
  header->length = newLength;
  text_[newLength] = 0;
  return text_ + pos;
}

String& String::append(const String& s, std::uint32_t sPos, std::uint32_t sCount) {
  replace(length(), 0, s, sPos, sCount);
  return *this;
}

String& String::insert(std::uint32_t pos, const String& s, std::uint32_t sPos, std::uint32_t sCount) {
  replace(pos, 0, s, sPos, sCount);
  return *this;
}

String& String::erase(std::uint32_t pos, std::uint32_t count) {
  std::uint32_t len = length();
  pos = std::min(pos, len);
  replace(pos, std::min(count, len - pos), String(), 0, 0);
  return *this;
}

String& String::appendFill(std::uint32_t count, char ch) { return append(allocateFilled(count, ch)); }

void String::resize(std::uint32_t n, char ch) {
  std::uint32_t len = length();
  if (n < len) {
    erase(n);
  } else if (n > len) {
    appendFill(n - len, ch);
  }
}

void String::reserve(std::uint32_t n) {
  char* text = allocateCopy(n, std::min(length(), n), text_);
  release(text_);
  text_ = text;
}

void String::unshare() {
  Header* header = headerOf(text_);
  if (header->count <= 1) return;
  char* text = allocateCopy(header->length, header->length, text_);
  release(text_);
  text_ = text;
}

char* String::toLower() {
  unshare();
  std::uint32_t len = length();
  for (std::uint32_t i = 0; i < len; ++i) {
    text_[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[i])));
  }
  return text_;
}

char* String::toUpper() {
  unshare();
  std::uint32_t len = length();
  for (std::uint32_t i = 0; i < len; ++i) {
    text_[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text_[i])));
  }
  return text_;
}

void String::replaceAll(const String& from, const String& to) {
  // One pass over the text, not a search and a copy of the rest for every
  // occurrence. No text is longer than a length holds, so the limit only
  // refuses a result that could not be a text at all.
  replaceAllWithin(from, to, std::numeric_limits<std::uint32_t>::max());
}

bool String::replaceAllWithin(const String& from, const String& to, std::uint32_t limit) {
  if (from.isEmpty()) return true;
  if (&from == this || &to == this) {
    const String what(from);
    const String with(to);
    return replaceAllWithin(what, with, limit);
  }
  const std::uint32_t textLength = length();
  const std::uint32_t fromLength = from.length();
  std::uint64_t resultLength = textLength;
  // Each occurrence is found once: the starts found while the length is
  // counted are the ones replaced.
  std::vector<std::uint32_t> starts;
  for (std::int32_t found = find(from, 0); found >= 0;) {
    starts.push_back(static_cast<std::uint32_t>(found));
    resultLength = resultLength - fromLength + to.length();
    // Past the limit, a replacement no shorter than its word only takes the
    // text further past it: the rest need not be counted.
    if (resultLength > limit && to.length() >= fromLength) return false;
    const std::uint32_t next = starts.back() + fromLength;
    found = next < textLength ? find(from, next) : -1;
  }
  if (starts.empty()) return true;
  if (resultLength > limit) return false;
  std::string out;
  out.reserve(static_cast<std::size_t>(resultLength));
  std::uint32_t at = 0;
  for (const std::uint32_t start : starts) {
    out.append(text_ + at, start - at);
    out.append(to.text_, to.length());
    at = start + fromLength;
  }
  out.append(text_ + at, textLength - at);
  *this = fromBytes(out.data(), static_cast<std::uint32_t>(out.size()));
  return true;
}

char* String::writableText() {
  unshare();
  return text_;
}

String String::substr(std::uint32_t pos, std::uint32_t count) const { return String(*this, pos, count); }

std::int32_t String::find(const String& s, std::uint32_t pos) const {
  const std::uint32_t sLength = s.length();
  const std::uint32_t len = length();
  if (sLength == 0 || sLength > len || pos > len - sLength) return -1;
  // Only starts that leave room for the whole of s can match; memchr finds
  // each candidate first byte, and comparing by length keeps bytes of any
  // value (zero included) matching exactly.
  const char* const end = text_ + (len - sLength) + 1;
  const char first = s.text_[0];
  // For a one-byte s this is its terminating 0, never compared: memchr
  // alone decides.
  const char second = s.text_[1];
  const char* p = text_ + pos;
  while (p < end) {
    p = static_cast<const char*>(std::memchr(p, first, static_cast<std::size_t>(end - p)));
    if (p == nullptr) return -1;
    if (sLength == 1) return static_cast<std::int32_t>(p - text_);
    // Most candidates differ in their second byte: test it before the call.
    if (p[1] == second && std::memcmp(p + 2, s.text_ + 2, sLength - 2) == 0)
      return static_cast<std::int32_t>(p - text_);
    ++p;
  }
  return -1;
}

std::int32_t String::findFirstOf(const String& set, std::uint32_t pos) const {
  const std::uint32_t len = length();
  if (pos >= len) return -1;
  const std::uint32_t setLength = set.length();
  for (std::uint32_t p = pos; p < len; ++p) {
    // Bounded by the set's length, so a zero byte in the text only matches a
    // zero byte in the set, never the set's terminator.
    if (setLength != 0 && std::memchr(set.text_, text_[p], setLength)) return static_cast<std::int32_t>(p);
  }
  return -1;
}

int String::compare(std::uint32_t pos, std::uint32_t count, const String& s, std::uint32_t sPos,
                    std::uint32_t sCount) const {
  if (text_ == s.text_ && pos == sPos) return 0;
  const std::uint32_t len = length();
  const std::uint32_t sLength = s.length();
  pos = std::min(pos, len);
  sPos = std::min(sPos, sLength);
  const std::uint32_t len1 = std::min(count, len - pos);
  const std::uint32_t len2 = std::min(sCount, sLength - sPos);
  const std::uint32_t n = std::min(len1, len2);
  // Both counted by length: a zero byte inside a text (a String read from a
  // binary record) must not end the comparison there.
  int result = caseSensitive > 0 ? (n != 0 ? std::memcmp(text_ + pos, s.text_ + sPos, n) : 0)
                                 : compareIgnoringCase(text_ + pos, s.text_ + sPos, n);
  if (result != 0) return result;
  if (len1 < len2) return -1;
  if (len1 > len2) return 1;
  return 0;
}

std::uint32_t String::split(const String& separators, std::vector<String>& out) const {
  out.clear();
  const std::uint32_t len = length();
  if (len == 0) return 0;
  std::uint32_t start = 0;
  for (;;) {
    std::int32_t found = findFirstOf(separators, start);
    if (found < 0) {
      out.push_back(substr(start));
      break;
    }
    const std::uint32_t at = static_cast<std::uint32_t>(found);
    out.push_back(substr(start, at - start));
    start = at + 1;
  }
  return static_cast<std::uint32_t>(out.size());
}

std::int32_t String::hash() const {
  // |h| stays below 33554393 (< 2^25), so h * 32 + c always fits 32 bits.
  constexpr std::int32_t kModulus = 33554393;
  std::int32_t h = 0;
  const std::uint32_t len = length();
  for (std::uint32_t i = 0; i < len; ++i) {
    h = (h * 32 + static_cast<std::int8_t>(text_[i])) % kModulus;
  }
  return h;
}

std::uint32_t String::copy(char* buffer, std::uint32_t count, std::uint32_t pos) const {
  const std::uint32_t len = length();
  pos = std::min(pos, len);
  const std::uint32_t n = std::min(count, len - pos);
  if (n != 0) std::memcpy(buffer, text_ + pos, n);
  return n;
}

int String::format(String& out, const char* fmt, ...) {
  static char* buffer = nullptr;
  CriticalSectionLock lock(formatLock);
  char* buf = formatBuffer(buffer);
  va_list args;
  va_start(args, fmt);
  int result = plat::vformat(buf, kFormatBufferSize, fmt, args);
  va_end(args);
  buf[kFormatBufferSize - 1] = 0;
  out = buf;
  return result;
}

int String::vformat(String& out, const char* fmt, va_list args) {
  char buf[kVformatBufferSize];
  int result = plat::vformat(buf, sizeof buf, fmt, args);
  buf[sizeof buf - 1] = 0;
  out = buf;
  return result;
}

int String::scan(const String& s, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int result = plat::vscan(s.text(), fmt, args);
  va_end(args);
  return result;
}

std::int32_t String::referenceCount() const { return headerOf(text_)->count; }

std::uint32_t String::capacity() const { return headerOf(text_)->capacity; }

const void* String::block() const { return headerOf(text_); }

const String& formatString(const char* fmt, ...) {
  static char* buffer = nullptr;
  static String result;
  CriticalSectionLock lock(formatStringLock);
  char* buf = formatBuffer(buffer);
  va_list args;
  va_start(args, fmt);
  plat::vformat(buf, kFormatBufferSize, fmt, args);
  va_end(args);
  buf[kFormatBufferSize - 1] = 0;
  result = buf;
  return result;
}

bool operator==(const String& a, const char* b) { return a == String(b); }

String operator+(const String& a, const String& b) {
  String result(a);
  result.append(b);
  return result;
}

String operator+(const String& a, const char* b) { return a + String(b); }

String operator+(const char* a, const String& b) { return String(a) + b; }
