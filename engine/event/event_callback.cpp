/*
 * Copies, empties and compares callbacks while keeping those with a target linked in that target's
 * list. The list is reached through target_, so a change of target leaves the old list first and
 * joins the new one once the binding is in place.
 */
#include "engine/event/event_callback.h"

#include "engine/event/event_handler.h"
#include "engine/event/event_manager.h"

EventCallback::EventCallback(const EventCallback& other) {
  copyBinding(other);
  registerWithTarget();
}

EventCallback& EventCallback::operator=(const EventCallback& other) {
  if (this == &other) return *this;
  // Must come before copyBinding: afterwards target_ names the new handler, and the old one's list
  // would still hold this record.
  unregisterFromTarget();
  copyBinding(other);
  registerWithTarget();
  return *this;
}

EventCallback::~EventCallback() { unregisterFromTarget(); }

void EventCallback::reset() {
  unregisterFromTarget();
  target_ = nullptr;
  object_ = nullptr;
  invoker_ = nullptr;
  std::memset(member_, 0, sizeof member_);
}

void EventCallback::send(const Event& event) const {
  if (target_) eventManager.dispatchToListener(*this, event);
}

bool EventCallback::operator==(const EventCallback& other) const {
  if (target_ != other.target_ || invoker_ != other.invoker_) return false;
  if (std::memcmp(member_, other.member_, sizeof member_) != 0) return false;
  return !invoker_ || object_ == other.object_;
}

// Leaves the list links alone, since they describe this record's own place and not the other's.
void EventCallback::copyBinding(const EventCallback& other) {
  target_ = other.target_;
  object_ = other.object_;
  invoker_ = other.invoker_;
  std::memcpy(member_, other.member_, sizeof member_);
}

void EventCallback::registerWithTarget() {
  if (target_) target_->addCallback(this);
}

void EventCallback::unregisterFromTarget() {
  if (target_) target_->removeCallback(this);
}
