#pragma once
// Test support: collects the texts reported on the warning or the fatal
// channel while alive, and puts the channel's previous handler back after.
// Handlers are plain function pointers, so one capture per channel may be
// alive at a time.

#include <cstdint>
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
    slot.reports.clear();
    slot.result = result;
    channel.handler = &channel == &fatalErrorRecord ? captureFatal : captureWarning;
  }
  ~ReportCapture() { channel_.handler = saved_; }
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

  // A report with the source and line the channel held when it came.
  struct Report {
    std::string text;
    std::string source;
    std::int32_t line;
  };

  const std::vector<std::string>& texts() const { return slotFor(channel_).texts; }
  const std::vector<Report>& reports() const { return slotFor(channel_).reports; }
  std::size_t count() const { return texts().size(); }
  bool empty() const { return texts().empty(); }
  const std::string& last() const { return texts().back(); }
  std::size_t countContaining(const std::string& part) const {
    std::size_t n = 0;
    for (const std::string& text : texts())
      if (text.find(part) != std::string::npos) ++n;
    return n;
  }
  void clear() {
    slotFor(channel_).texts.clear();
    slotFor(channel_).reports.clear();
  }

 private:
  struct Slot {
    std::vector<std::string> texts;
    std::vector<Report> reports;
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
    slot.reports.push_back({text, channel.sourceFile ? channel.sourceFile : "", channel.line});
    return slot.result;
  }

  ErrorRecord& channel_;
  ErrorRecord::Handler saved_;
};
