#pragma once
// The engine's text format for configuration and content tables: a sorted
// multimap from keys to values, read from text written as key and value
// tokens ('key value', 'key = value', 'key {block}', '{key} = {value}'),
// entries separated by white space, ',' or ';', with quoted strings, braced
// blocks, comments and '#include'. It writes itself back one entry a line as
// '{key} = {value}' with CR LF, escaped so that every stored text reads back
// unchanged.
//
// Equal keys are all kept, in the order they were added; Find answers the
// first. Keys sort by plain byte order, whatever String::caseSensitive says
// at the time.
//
// Every value handed out passes through the substitution table when one is
// set: each of its keys, in order, is replaced everywhere by its value.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "engine/string/string.h"

class File;

class Dictionary {
 public:
  // Byte order: shorter first when one key begins the other.
  struct KeyOrder {
    bool operator()(const String& a, const String& b) const {
      const std::uint32_t n = a.length() < b.length() ? a.length() : b.length();
      const int c = std::memcmp(a.text(), b.text(), n);
      return c != 0 ? c < 0 : a.length() < b.length();
    }
  };
  using Entries = std::multimap<String, String, KeyOrder>;

  // Opens a path for reading, answering a File holding one reference for
  // the caller, or null.
  using FileOpener = std::function<File*(const String& path)>;

  // Nested '#include' files at most; deeper ones fail the parse.
  static constexpr std::size_t maxIncludeDepth = 16;
  // Files one load reads at most, the outermost and every '#include' (a few
  // files including each other many times would otherwise multiply into
  // billions of loads), and bytes of text they hold together; an '#include'
  // past either fails the parse.
  static constexpr std::size_t maxLoadFiles = 256;
  static constexpr std::size_t maxLoadBytes = std::size_t{32} << 20;
  // The longest text the substitutions make (or the text's own length, when
  // that is longer): a replacement that would take a text past it is left
  // out (a table whose words grow the text, under a key repeated many
  // times, doubles it at every entry).
  static constexpr std::uint32_t maxSubstitutedLength = std::uint32_t{1} << 16;

  Dictionary() = default;
  Dictionary(const Dictionary& other) = default;
  Dictionary(Dictionary&& other) = default;
  Dictionary& operator=(const Dictionary& other) = default;
  Dictionary& operator=(Dictionary&& other) = default;
  ~Dictionary() { clear(); }

  // Reads the whole file at path and parses it, adding to what the
  // Dictionary holds. False when the file cannot be opened or read in full
  // (nothing is reported then), or when the parse fails.
  bool Load(const String& path);
  // The same over a file already open; path names it in warnings.
  bool read(File& file, const String& path);
  // Parses a text, adding entries as they are read: a failed parse keeps
  // the entries before the failure. The text ends at its first zero byte.
  bool parse(const String& text, const String& path);
  bool parse(const char* text, std::size_t length, const String& path);
  // Whether the last parse (its includes with it) stopped short of the end
  // of its text without failing: a braced block or a block comment ran
  // into the end and took all that followed, a zero byte ended the text
  // early, or an include that is there did not read or parse whole. What
  // was read stands; a caller that writes the text back would lose the
  // rest.
  bool stoppedShort() const { return stoppedShort_; }

  // The value of the first entry under key, through the substitutions;
  // empty when there is none.
  String Find(const String& key) const;
  // One of the values under key, through the substitutions, chosen with the
  // engine's generator run on the caller's seed (which is updated). An empty
  // key, or one without entries, answers empty and leaves the seed alone.
  String findRandom(const String& key, std::uint32_t& seed) const;
  // Adds an entry after any equal keys.
  void insert(const String& key, const String& value);
  void clear() { entries_.clear(); }
  // Appends every key in order, once per entry.
  void getKeys(std::vector<String>& out) const;

  // Empties out, then appends each token of text as the parser reads them;
  // answers the number of tokens. Warnings name the text by source, and
  // count its lines from firstLine: by default no name, from 0. A caller
  // that knows where the text came from (a value of a file) names it.
  static std::uint32_t splitTokens(const String& text, std::vector<String>& out,
                                   const String& source = String(), std::int32_t firstLine = 0);

  // Writes every entry to the file at path, aside first and put in its
  // place only when whole: a failed save leaves the file that was there.
  // False when it cannot be opened, written or put in place; opened and
  // madeOn, where given, tell the caller which step failed and where the
  // file was to go (see FileManager::writeReplacing).
  bool save(const String& path, bool* opened = nullptr, String* madeOn = nullptr) const;
  // Writes every entry, one a line; false on a short write.
  bool write(File& file) const;

  // The table whose entries rewrite every value handed out; not owned.
  void setSubstitutions(const Dictionary* table) { substitutions_ = table; }
  const Dictionary* substitutions() const { return substitutions_; }

  // Whether a key read again from a text, under which the Dictionary already
  // holds an entry, is warned of with the file and line: for tables read
  // only through Find, where a later entry under the same key never shows.
  // Off by default: tables drawn from at random are made of such repeats.
  void setRepeatsWarned(bool warned) { repeatsWarned_ = warned; }

  // Where Load and '#include' open files; by default the file manager.
  void setFileOpener(FileOpener opener) { opener_ = std::move(opener); }

  const Entries& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool isEmpty() const { return entries_.empty(); }

 private:
  String substitute(const String& value) const;
  bool parseText(const char* text, const char* end, const String& path);
  bool include(const String& target, const char* path, std::int32_t line);
  File* openForReading(const String& path);

  Entries entries_;
  const Dictionary* substitutions_ = nullptr;
  FileOpener opener_;
  // The files being parsed, outermost first: an '#include' of one of them
  // would never end.
  std::vector<String> loading_;
  // Set when an include was refused; every parse on the stack fails then.
  bool includeRefused_ = false;
  // See stoppedShort; reset by every parse that is not an include.
  bool stoppedShort_ = false;
  // What the load under way has read so far: files and bytes of text.
  std::size_t loadFiles_ = 0;
  std::size_t loadBytes_ = 0;
  // See setRepeatsWarned.
  bool repeatsWarned_ = false;
  // Whether a lookup has told of a replacement left out; told once.
  mutable bool substitutionCutTold_ = false;
};
