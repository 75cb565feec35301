#pragma once
// Test support: collects the texts reported on the warning or the fatal
// channel while alive, and puts the channel's previous handler back after.
// Handlers are plain function pointers, so one capture per channel may be
// alive at a time.

#include <string>
#include <vector>

#include "engine/report/error_record.h"

class ReportCapture {
 public:
  // result: what the capturing handler answers to the reporter.
  explicit ReportCapture(ErrorRecord& channel = warningRecord, int result = 0)
      : channel_(channel), saved_(channel.handler) {
    Slot& slot = slotFor(channel);
    slot.texts.clear();
    slot.result = result;
    channel.handler = &channel == &fatalErrorRecord ? captureFatal : captureWarning;
  }
  ~ReportCapture() { channel_.handler = saved_; }
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

  const std::vector<std::string>& texts() const { return slotFor(channel_).texts; }
  std::size_t count() const { return texts().size(); }
  bool empty() const { return texts().empty(); }
  const std::string& last() const { return texts().back(); }
  void clear() { slotFor(channel_).texts.clear(); }

 private:
  struct Slot {
    std::vector<std::string> texts;
    int result = 0;
  };
  static Slot& slotFor(const ErrorRecord& channel) {
    static Slot warning, fatal;
    return &channel == &fatalErrorRecord ? fatal : warning;
  }
  static int captureWarning(const char* text) { return capture(warningRecord, text); }
  static int captureFatal(const char* text) { return capture(fatalErrorRecord, text); }
  static int capture(const ErrorRecord& channel, const char* text) {
    Slot& slot = slotFor(channel);
    slot.texts.emplace_back(text);
    return slot.result;
  }

  ErrorRecord& channel_;
  ErrorRecord::Handler saved_;
};
