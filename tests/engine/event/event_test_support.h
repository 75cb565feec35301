#pragma once
// Handlers and events shared by the event tests.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/event/event.h"
#include "engine/event/event_callback.h"
#include "engine/event/event_handler.h"
#include "engine/event/event_manager.h"
#include "engine/report/error_record.h"

namespace event_test {

// An event of the test's own type that counts its live instances.
class CountedEvent : public Event {
  EVENT_TYPE_DECLARE(CountedEvent)

 public:
  explicit CountedEvent(int payload = 0) : payload(payload) { ++live; }
  CountedEvent(const CountedEvent& other) : Event(other), payload(other.payload) { ++live; }
  ~CountedEvent() override { --live; }

  int payload;
  static int live;
};

// An event whose type index is whatever the test says.
class RawEvent : public Event {
 public:
  explicit RawEvent(std::int32_t index) : index(index) {}
  std::int32_t type() const override { return index; }
  Event* clone() const override { return new RawEvent(*this); }
  std::int32_t index;
};

// Records every delivery: which handler, the payload and the event's address.
struct Delivery {
  int handler;
  int payload;
  const Event* event;
};

struct Recorder : EventHandler {
  explicit Recorder(int id, std::vector<Delivery>* log) : id(id), log(log) {}
  void onCounted(const CountedEvent& e) { log->push_back({id, e.payload, &e}); }
  void onAny(const Event& e) { log->push_back({id, -1, &e}); }
  void onOther(const CountedEvent& e) { log->push_back({id, 1000 + e.payload, &e}); }
  EventCallback counted() { return EventCallback(this, &Recorder::onCounted); }
  int id;
  std::vector<Delivery>* log;
};

// Captures the reports of one channel while it lives.
class ReportCapture {
 public:
  explicit ReportCapture(ErrorRecord& channel) : channel_(channel), saved_(channel.handler) {
    texts().clear();
    channel.handler = [](const char* text) {
      texts().push_back(text);
      return 0;
    };
  }
  ~ReportCapture() { channel_.handler = saved_; }
  static std::vector<std::string>& texts() {
    static std::vector<std::string> captured;
    return captured;
  }

 private:
  ErrorRecord& channel_;
  ErrorRecord::Handler saved_;
};

}  // namespace event_test
