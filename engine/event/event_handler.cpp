#include "engine/event/event_handler.h"

#include "engine/event/event_callback.h"
#include "engine/event/event_manager.h"

EventHandler::~EventHandler() {
  // The listener entries go first, while their targets still name this
  // handler; emptied first, they could no longer be told apart and would stay
  // in the type table for good, each post queueing a delivery to nobody.
  removeAllEventListeners(this);
  while (EventCallback* callback = lastCallback_) {
    removeCallback(callback);
    callback->target_ = nullptr;
  }
}

void EventHandler::addCallback(EventCallback* callback) {
  if (!callback || callback->target_ != this) return;
  if (callback->previousInTarget_ || callback == firstCallback_) return;  // already listed
  callback->previousInTarget_ = lastCallback_;
  callback->nextInTarget_ = nullptr;
  if (lastCallback_) {
    lastCallback_->nextInTarget_ = callback;
  } else {
    firstCallback_ = callback;
  }
  lastCallback_ = callback;
}

void EventHandler::removeCallback(EventCallback* callback) {
  if (!callback || callback->target_ != this) return;
  bool linked = callback->previousInTarget_ || callback == firstCallback_;
  if (!linked) return;
  if (callback->previousInTarget_) {
    callback->previousInTarget_->nextInTarget_ = callback->nextInTarget_;
  } else {
    firstCallback_ = callback->nextInTarget_;
  }
  if (callback->nextInTarget_) {
    callback->nextInTarget_->previousInTarget_ = callback->previousInTarget_;
  } else {
    lastCallback_ = callback->previousInTarget_;
  }
  callback->previousInTarget_ = nullptr;
  callback->nextInTarget_ = nullptr;
}

std::int32_t EventHandler::callbackCount() const {
  std::int32_t count = 0;
  for (const EventCallback* c = firstCallback_; c; c = c->nextInTarget_) ++count;
  return count;
}
