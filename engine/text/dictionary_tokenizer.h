#pragma once
// The token reader of the dictionary text format, shared by the parser and
// by Dictionary::splitTokens.
//
// Separators between tokens: space, tab, CR, LF, ',' and ';'; '//' comments
// run to the end of the line, '/*' comments to the next '*/'. A token is a
// quoted string, a braced block (nested braces kept, the outer ones
// dropped), one of the marks '#' and '=', or a bare run of characters up to
// the next separator, '=', '{' or '}'. Inside tokens a backslash takes the
// next character as it is ('n', 'r' and 't' give LF, CR and TAB); raw line
// ends are not copied.

#include <cstdint>
#include <string>

class DictionaryTokenizer {
 public:
  enum class Kind {
    bare,        // a run of characters
    mark,        // '#' or '='
    quoted,      // between double quotes
    braced,      // between braces
    closeBrace,  // a '}' where a token should start: empty, not consumed
  };
  enum class Result {
    token,  // a token was read
    end,    // the text ended before a token
    error,  // a quoted string ran into the end of the text (warned)
  };

  // The text runs from begin to end; path names it in warnings, and line is
  // the number of the line the text starts on.
  DictionaryTokenizer(const char* begin, const char* end, const char* path, std::int32_t line);

  // Skips separators and comments; false when the text has ended.
  bool skipSeparators();
  // Skips separators and comments, then reads one token into token (which
  // is emptied first).
  Result next(std::string& token);
  // The kind of the token last read.
  Kind kind() const { return kind_; }
  // Steps over one character (the one that could not start a token).
  void skipChar();

  std::int32_t line() const { return line_; }
  const char* path() const { return path_; }
  bool atEnd() const { return p_ >= end_; }
  // Whether a braced block (warned) or a block comment ran into the end of
  // the text, taking everything after its opening.
  bool leftOpen() const { return leftOpen_; }

 private:
  // Appends one character of a token by the escape rule.
  void takeChar(std::string& token);
  void skipLineComment();
  void skipBlockComment();
  bool commentStarts() const;
  void readQuoted(std::string& token, Result& result);
  // Warns when text stands right after the closing quote just read.
  void warnIfGlued() const;
  void readBraced(std::string& token);
  void readBare(std::string& token);

  const char* p_;
  const char* end_;
  const char* path_;
  std::int32_t line_;
  Kind kind_ = Kind::bare;
  bool leftOpen_ = false;
};
