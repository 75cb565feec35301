#include "engine/text/dictionary_tokenizer.h"

#include "engine/report/error_record.h"

namespace {

bool isSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';';
}

// What ends a bare token besides the end of the text.
bool endsBare(char c) { return isSeparator(c) || c == '=' || c == '{' || c == '}'; }

}  // namespace

DictionaryTokenizer::DictionaryTokenizer(const char* begin, const char* end, const char* path,
                                         std::int32_t line)
    : p_(begin), end_(end), path_(path != nullptr ? path : ""), line_(line) {}

bool DictionaryTokenizer::commentStarts() const {
  return p_ + 1 < end_ && p_[0] == '/' && (p_[1] == '/' || p_[1] == '*');
}

void DictionaryTokenizer::skipLineComment() {
  p_ += 2;
  while (p_ < end_ && *p_ != '\r' && *p_ != '\n') ++p_;
}

void DictionaryTokenizer::skipBlockComment() {
  const std::int32_t openLine = line_;
  p_ += 2;
  while (p_ < end_) {
    if (p_[0] == '*' && p_ + 1 < end_ && p_[1] == '/') {
      p_ += 2;
      return;
    }
    if (*p_ == '\n') ++line_;
    ++p_;
  }
  // Everything after the opening is gone; told, as an open block is, since
  // the parse itself still succeeds.
  reportWarning("dictionary", __LINE__, "%s:%d: missing */ for the comment from line: %d", path_, line_,
                openLine);
  leftOpen_ = true;
}

bool DictionaryTokenizer::skipSeparators() {
  while (p_ < end_) {
    if (isSeparator(*p_)) {
      if (*p_ == '\n') ++line_;
      ++p_;
    } else if (commentStarts()) {
      if (p_[1] == '/') {
        skipLineComment();
      } else {
        skipBlockComment();
      }
    } else {
      return true;
    }
  }
  return false;
}

void DictionaryTokenizer::skipChar() {
  if (p_ >= end_) return;
  if (*p_ == '\n') ++line_;
  ++p_;
}

void DictionaryTokenizer::takeChar(std::string& token) {
  char c = *p_++;
  if (c == '\\') {
    // A backslash that ends the text ends the token with it.
    if (p_ >= end_) return;
    c = *p_++;
    // An escaped raw line feed is copied, and it still ends a line of the
    // text: later warnings name the line they are on.
    if (c == '\n') ++line_;
    if (c == 'n') {
      c = '\n';
    } else if (c == 'r') {
      c = '\r';
    } else if (c == 't') {
      c = '\t';
    }
    token.push_back(c);
    return;
  }
  if (c == '\n') {
    ++line_;
    return;
  }
  if (c == '\r') return;
  token.push_back(c);
}

DictionaryTokenizer::Result DictionaryTokenizer::next(std::string& token) {
  token.clear();
  if (!skipSeparators()) return Result::end;
  Result result = Result::token;
  const char c = *p_;
  if (c == '"') {
    kind_ = Kind::quoted;
    readQuoted(token, result);
  } else if (c == '#' || c == '=') {
    kind_ = Kind::mark;
    token.push_back(c);
    ++p_;
  } else if (c == '{') {
    kind_ = Kind::braced;
    readBraced(token);
  } else if (c == '}') {
    kind_ = Kind::closeBrace;
  } else {
    kind_ = Kind::bare;
    readBare(token);
  }
  return result;
}

void DictionaryTokenizer::readQuoted(std::string& token, Result& result) {
  ++p_;
  for (;;) {
    if (p_ >= end_) {
      reportWarning("dictionary", 173, "%s:%d:expected \"", path_, line_);
      result = Result::error;
      return;
    }
    if (*p_ == '"') {
      ++p_;
      warnIfGlued();
      return;
    }
    takeChar(token);
  }
}

void DictionaryTokenizer::warnIfGlued() const {
  // A quote mark written inside a quoted text without its backslash ends
  // the text there, and what follows becomes keys and values of its own,
  // the entries after it shifting; an opening quote left without its
  // closing one does the same further on. Both most often leave text glued
  // to the quote that closed too early, which nothing in the format puts
  // there.
  if (p_ >= end_ || endsBare(*p_) || commentStarts()) return;
  reportWarning("dictionary", __LINE__,
                "%s:%d: text follows a closing quote; a quote mark inside a quoted text is written \\\"", path_,
                line_);
}

void DictionaryTokenizer::readBraced(std::string& token) {
  const std::int32_t openLine = line_;
  ++p_;
  std::int32_t depth = 1;
  for (;;) {
    if (p_ >= end_) {
      reportWarning("dictionary", 231, "%s:%d: missing closing brace for opening brace from line: %d", path_,
                    line_, openLine);
      leftOpen_ = true;
      return;
    }
    const char c = *p_;
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth == 0) {
        ++p_;
        return;
      }
    } else if (commentStarts()) {
      if (p_[1] == '/') {
        skipLineComment();
      } else {
        skipBlockComment();
      }
      continue;
    }
    // Escaped braces come through here without being counted.
    takeChar(token);
  }
}

void DictionaryTokenizer::readBare(std::string& token) {
  while (p_ < end_ && !endsBare(*p_)) {
    if (commentStarts()) {
      if (p_[1] == '/') {
        // The token ends where the comment starts; the line end after it
        // separates as usual.
        skipLineComment();
        return;
      }
      skipBlockComment();
      continue;
    }
    takeChar(token);
  }
}
