#include "engine/text/dictionary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/math/random.h"
#include "engine/profile/profile.h"
#include "engine/report/error_record.h"
#include "engine/text/dictionary_tokenizer.h"

namespace {

// The parser's key and value buffers start this large, so that ordinary
// tables never grow them.
constexpr std::size_t keyReserve = 128;
constexpr std::size_t valueReserve = 4096;

// The writer hands its text to the file in pieces of about this size.
constexpr std::size_t writeChunk = 65536;

Profile& loadSection() {
  static Profile section("Dictionary::Load");
  return section;
}

Profile& findSection() {
  static Profile section("Dictionary::Find");
  return section;
}

// Which adjacent byte pairs a text holds, hashed into 1 024 bits. A word of
// two bytes or more can only occur where its first two bytes stand side by
// side, so a word whose pair is missing needs no search; a collision only
// costs one.
class BytePairs {
 public:
  explicit BytePairs(const String& text) { fill(text); }

  void fill(const String& text) {
    bits_.fill(0);
    const auto* p = reinterpret_cast<const unsigned char*>(text.text());
    const std::uint32_t n = text.length();
    for (std::uint32_t i = 1; i < n; ++i) {
      const std::uint32_t at = slot(p[i - 1], p[i]);
      bits_[at >> 6] |= std::uint64_t{1} << (at & 63);
    }
  }

  bool mayHold(const String& word) const {
    if (word.length() < 2) return true;
    const auto* p = reinterpret_cast<const unsigned char*>(word.text());
    const std::uint32_t at = slot(p[0], p[1]);
    return (bits_[at >> 6] >> (at & 63) & 1) != 0;
  }

 private:
  static std::uint32_t slot(unsigned char a, unsigned char b) { return (a * 31u + b) & 1023u; }
  std::array<std::uint64_t, 16> bits_;
};

String toString(const std::string& s) {
  return String::fromBytes(s.data(), static_cast<std::uint32_t>(s.size()));
}

const char* endOfText(const char* text, std::size_t length) {
  const void* zero = std::memchr(text, 0, length);
  return zero != nullptr ? static_cast<const char*>(zero) : text + length;
}

// The whole remaining content of a file, terminated; false when its size is
// unknown or the read comes up short.
bool readWhole(File& file, std::vector<std::uint8_t>& text) {
  const std::int32_t size = file.size();
  if (size < 0 || readInSteps(file, size, text) != size) return false;
  text.push_back(0);
  return true;
}

const char* charsOf(const std::vector<std::uint8_t>& text) {
  return reinterpret_cast<const char*>(text.data());
}

// Writes a key or value so that the reader gives back exactly these bytes:
// backslashes, braces and line-end characters are escaped, and so is a '/'
// that would otherwise start a comment.
void appendEscaped(std::string& out, const String& text) {
  const char* p = text.text();
  const char* end = p + text.length();
  for (; p < end; ++p) {
    const char c = *p;
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '{':
        out += "\\{";
        break;
      case '}':
        out += "\\}";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '/':
        if (p + 1 < end && (p[1] == '/' || p[1] == '*')) out += '\\';
        out += '/';
        break;
      default:
        out += c;
        break;
    }
  }
}

// Keeps the stack of files being parsed in step on every way out.
class LoadingGuard {
 public:
  LoadingGuard(std::vector<String>& stack, const String& path) : stack_(stack) { stack_.push_back(path); }
  LoadingGuard(const LoadingGuard&) = delete;
  LoadingGuard& operator=(const LoadingGuard&) = delete;
  ~LoadingGuard() { stack_.pop_back(); }

 private:
  std::vector<String>& stack_;
};

}  // namespace

File* Dictionary::openForReading(const String& path) {
  if (opener_) return opener_(path);
  return fileManager.open(path, 1);
}

bool Dictionary::Load(const String& path) {
  ProfileScope scope(loadSection());
  File* file = openForReading(path);
  if (file == nullptr) return false;
  std::vector<std::uint8_t> text;
  const bool complete = readWhole(*file, text);
  file->release();
  if (!complete) return false;
  return parse(charsOf(text), text.size() - 1, path);
}

bool Dictionary::read(File& file, const String& path) {
  std::vector<std::uint8_t> text;
  if (!readWhole(file, text)) return false;
  return parse(charsOf(text), text.size() - 1, path);
}

bool Dictionary::parse(const String& text, const String& path) { return parse(text.text(), text.length(), path); }

bool Dictionary::parse(const char* text, std::size_t length, const String& path) {
  if (loading_.empty()) stoppedShort_ = false;
  if (text == nullptr) return true;
  const char* end = endOfText(text, length);
  if (end != text + length) {
    // A text file holds no zero byte (one saved as UTF-16 holds one after
    // every character): what follows it is not read, and is told so.
    stoppedShort_ = true;
    const auto line = static_cast<std::int32_t>(std::count(text, end, '\n') + 1);
    reportWarning("dictionary", __LINE__, "%s:%d: a zero byte ends the text; the rest is not read",
                  path.text(), line);
  }
  return parseText(text, end, path);
}

bool Dictionary::parseText(const char* text, const char* end, const String& path) {
  // Editors that save UTF-8 may put a byte-order mark before the text (a
  // translated table, a kez.cfg edited by hand): it is no part of the first
  // key, which would otherwise not be found, or break the parse.
  static constexpr char byteOrderMark[] = "\xEF\xBB\xBF";
  if (end - text >= 3 && std::memcmp(text, byteOrderMark, 3) == 0) text += 3;
  if (text == end) return true;
  ProfileScope scope(loadSection());
  if (loading_.empty()) {
    includeRefused_ = false;
    loadFiles_ = 1;
    loadBytes_ = static_cast<std::size_t>(end - text);
  }
  LoadingGuard guard(loading_, normalisePath(path));

  using Kind = DictionaryTokenizer::Kind;
  using Result = DictionaryTokenizer::Result;
  DictionaryTokenizer tokens(text, end, path.text(), 1);
  std::string key;
  std::string value;
  key.reserve(keyReserve);
  value.reserve(valueReserve);
  // The end of the text ends the parse; a block or comment left open took
  // what followed it.
  auto finished = [&] {
    if (tokens.leftOpen()) stoppedShort_ = true;
    return true;
  };
  // The line the entry under way began on.
  std::int32_t keyLine = 1;
  // The text ended where a token was still wanted: the parse fails, and the
  // file and the entry's line are told (an unclosed quote has told its own
  // already), as callers that only look up keys do not look at the result.
  auto cutOff = [&](Result read, const char* what, const std::string& after) {
    if (read == Result::end) {
      reportWarning("dictionary", __LINE__, "%s:%d: missing %s%s", path.text(), keyLine, what, after.c_str());
    }
    return false;
  };
  // A text of nothing but separators and comments holds no entries, as an
  // empty one does; it is not a failure.
  if (!tokens.skipSeparators()) return finished();
  for (;;) {
    if (tokens.next(key) != Result::token) return false;
    keyLine = tokens.line();
    // Quoted and braced keys are taken as they are, so that whatever the
    // writer wrote reads back; the marks and the stray brace only mean
    // something where the text itself stands.
    const bool literal = tokens.kind() == Kind::quoted || tokens.kind() == Kind::braced;
    if (!literal && key.empty()) {
      reportWarning("dictionary", 311, "%s:%d: encountered empty token", path.text(), tokens.line());
      tokens.skipChar();
    } else if (!literal && key == "=") {
      reportWarning("dictionary", 317, "%s:%d: expected token not =", path.text(), tokens.line());
      return false;
    } else if (!literal && key[0] == '{') {
      reportWarning("dictionary", 323, "%s:%d: expected token not {", path.text(), tokens.line());
      return false;
    } else if (!literal && key[0] == '#') {
      if (const Result read = tokens.next(value); read != Result::token)
        return cutOff(read, "command after #", "");
      if (value != "include") {
        reportWarning("dictionary", 277, "%s:%d: invalid #command: %s", path.text(), tokens.line(), value.c_str());
        return false;
      }
      if (const Result read = tokens.next(value); read != Result::token)
        return cutOff(read, "file name after #include", "");
      if (!include(toString(value), path.text(), tokens.line())) return false;
    } else {
      if (const Result read = tokens.next(value); read != Result::token)
        return cutOff(read, "value for key: ", key);
      if (tokens.kind() == Kind::mark && value == "=") {
        // 'key =' at the end of the text stores an empty value.
        if (tokens.next(value) == Result::error) return false;
      }
      const String stored = toString(key);
      if (repeatsWarned_ && entries_.count(stored) != 0)
        reportWarning("dictionary", __LINE__, "%s:%d: %s is given again; its first text is the one used",
                      path.text(), keyLine, key.c_str());
      insert(stored, toString(value));
    }
    if (!tokens.skipSeparators()) return finished();
  }
}

bool Dictionary::include(const String& target, const char* path, std::int32_t line) {
  // Include paths come from data: they stay below the device roots.
  if (!FileManager::isSafeRelativePath(target)) {
    reportWarning("dictionary", 279, "%s:%d: #include path refused: %s", path, line, target.text());
    includeRefused_ = true;
    return false;
  }
  const String normal = normalisePath(target);
  for (const String& loading : loading_) {
    if (loading.length() == normal.length() && std::memcmp(loading.text(), normal.text(), normal.length()) == 0) {
      reportWarning("dictionary", 281, "%s:%d: #include loop: %s", path, line, target.text());
      includeRefused_ = true;
      return false;
    }
  }
  if (loading_.size() >= maxIncludeDepth) {
    reportWarning("dictionary", 283, "%s:%d: #include nested too deeply: %s", path, line, target.text());
    includeRefused_ = true;
    return false;
  }
  if (loadFiles_ >= maxLoadFiles) {
    reportWarning("dictionary", __LINE__, "%s:%d: #include refused, one load reads at most %zu files: %s",
                  path, line, maxLoadFiles, target.text());
    includeRefused_ = true;
    return false;
  }
  // A missing include leaves this file's parse going on.
  File* file = openForReading(target);
  if (file == nullptr) return true;
  ++loadFiles_;
  // The size is checked before the text is read, so that the budget bounds
  // memory as well as time.
  const std::int32_t size = file->size();
  // An outermost text that alone holds more than the budget leaves no room
  // at all, not the room the subtraction would wrap round to.
  const std::size_t room = loadBytes_ < maxLoadBytes ? maxLoadBytes - loadBytes_ : 0;
  if (size > 0 && static_cast<std::size_t>(size) > room) {
    file->release();
    reportWarning("dictionary", __LINE__, "%s:%d: #include refused, one load reads at most %zu bytes: %s",
                  path, line, maxLoadBytes, target.text());
    includeRefused_ = true;
    return false;
  }
  // An include that is there but does not read whole leaves this file's
  // parse going as well; the load stopped short all the same, so a caller
  // that writes the entries back does not lose what followed its fault.
  std::vector<std::uint8_t> text;
  const bool complete = readWhole(*file, text);
  file->release();
  if (!complete) {
    stoppedShort_ = true;
    return true;
  }
  loadBytes_ += text.size() - 1;
  if (!parse(charsOf(text), text.size() - 1, target)) stoppedShort_ = true;
  return !includeRefused_;
}

void Dictionary::insert(const String& key, const String& value) {
  // A multimap adds an equal key after the ones already there.
  entries_.emplace(key, value);
}

String Dictionary::substitute(const String& value) const {
  if (substitutions_ == nullptr || substitutions_->entries_.empty() || value.isEmpty()) return value;
  // Every entry in table order replaces all of its occurrences in the text
  // as the earlier entries left it. Most texts hold none of the words: the
  // pair test and one search settle those without touching the text.
  String result(value);
  BytePairs pairs(result);
  const std::uint32_t limit = std::max(value.length(), maxSubstitutedLength);
  for (const auto& [from, to] : substitutions_->entries_) {
    if (from.isEmpty() || !pairs.mayHold(from) || result.find(from) < 0) continue;
    if (!result.replaceAllWithin(from, to, limit)) {
      if (!substitutionCutTold_) {
        substitutionCutTold_ = true;
        reportWarning("dictionary", __LINE__,
                      "A substitution of %s would make a text longer than %u characters; it is left out",
                      from.text(), static_cast<unsigned>(limit));
      }
      continue;
    }
    pairs.fill(result);
  }
  return result;
}

String Dictionary::Find(const String& key) const {
  ProfileScope scope(findSection());
  auto it = entries_.lower_bound(key);
  if (it == entries_.end() || KeyOrder()(key, it->first)) return String();
  return substitute(it->second);
}

String Dictionary::findRandom(const String& key, std::uint32_t& seed) const {
  ProfileScope scope(findSection());
  if (key.isEmpty()) return String();
  auto [first, last] = entries_.equal_range(key);
  const auto n = static_cast<std::uint32_t>(std::distance(first, last));
  if (n == 0) return String();
  Random generator(seed);
  const auto pick = static_cast<std::uint32_t>(generator.draw()) % n;
  seed = generator.seed();
  std::advance(first, pick);
  return substitute(first->second);
}

void Dictionary::getKeys(std::vector<String>& out) const {
  out.reserve(out.size() + entries_.size());
  for (const auto& entry : entries_) out.push_back(entry.first);
}

std::uint32_t Dictionary::splitTokens(const String& text, std::vector<String>& out, const String& source,
                                      std::int32_t firstLine) {
  out.clear();
  const char* begin = text.text();
  DictionaryTokenizer tokens(begin, endOfText(begin, text.length()), source.text(), firstLine);
  std::string token;
  while (tokens.next(token) == DictionaryTokenizer::Result::token) {
    // A stray brace starts no token; stepping over it keeps the split going.
    if (tokens.kind() == DictionaryTokenizer::Kind::closeBrace) {
      tokens.skipChar();
      continue;
    }
    out.push_back(toString(token));
  }
  return static_cast<std::uint32_t>(out.size());
}

bool Dictionary::save(const String& path, bool* opened, String* madeOn) const {
  // A save cut short (a full disk) keeps the file that was there, and with
  // it the player's settings.
  return fileManager.writeReplacing(
      path, [this](File& file) { return write(file); }, opened, madeOn);
}

bool Dictionary::write(File& file) const {
  std::string out;
  out.reserve(writeChunk + valueReserve);
  bool ok = true;
  auto flushOut = [&] {
    if (out.empty()) return;
    const auto size = static_cast<std::int32_t>(out.size());
    if (file.write(out.data(), size) != size) ok = false;
    out.clear();
  };
  for (const auto& [key, value] : entries_) {
    out += '{';
    appendEscaped(out, key);
    out += "} = {";
    appendEscaped(out, value);
    out += "}\r\n";
    if (out.size() >= writeChunk) flushOut();
    if (!ok) return false;
  }
  flushOut();
  return ok;
}
