#pragma once
// Errors a caller must handle, thrown by value. The message is a text key
// looked up in the language tables before it is shown, or a plain text.
// Copies share the message's block.

#include "engine/string/string.h"

class Exception {
 public:
  explicit Exception(const String& message) : message_(message) {}
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;
  virtual ~Exception() = default;

  virtual String message() const { return message_; }

 private:
  String message_;
};

// A run-time failure.
class XRuntime : public Exception {
 public:
  using Exception::Exception;
};

// A network failure: "net_noConnection", "net_connectFail", ...
class XNetwork : public XRuntime {
 public:
  using XRuntime::XRuntime;
};

// A mission that cannot start.
class XMission : public XRuntime {
 public:
  using XRuntime::XRuntime;
};

// A mission file that cannot be read; the message names the failing section.
class XMissionRead : public XMission {
 public:
  using XMission::XMission;
};
