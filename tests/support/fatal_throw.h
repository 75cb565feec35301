#pragma once
// Test support: while alive, a fatal report throws FatalReport with the
// report's text instead of ending the process, so a test can prove that a
// path ends fatally and that nothing ran after the report. The previous
// handler comes back afterwards.

#include <stdexcept>
#include <string>

#include "engine/report/error_record.h"

class FatalReport : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FatalThrow {
 public:
  FatalThrow() : saved_(fatalErrorRecord.handler) { fatalErrorRecord.handler = &throwReport; }
  ~FatalThrow() { fatalErrorRecord.handler = saved_; }
  FatalThrow(const FatalThrow&) = delete;
  FatalThrow& operator=(const FatalThrow&) = delete;

 private:
  static int throwReport(const char* text) { throw FatalReport(text); }

  ErrorRecord::Handler saved_;
};
