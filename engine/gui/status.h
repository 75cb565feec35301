#pragma once
// The progress receiver handed to long operations (saving, loading,
// rendering a scene, walking a folder). A plain Status is the silent
// reporter; wait screens and dialogs derive from it and show the message,
// the progress and a cancel button.
//
// A derived class that overrides one form of setProgress hides the other
// from calls through its own type; it adds `using Status::setProgress;`.

#include <cstdint>

#include "engine/string/string.h"

class Status {
 public:
  Status() = default;
  virtual ~Status() = default;

  virtual void setMessage(const String& text) { (void)text; }
  // Forwards done / total, computed in floating point, to the fraction form.
  // A total that is not positive gives no fraction to show, and 0 is passed
  // rather than an infinity or a NaN that a bar would turn into a width.
  virtual void setProgress(std::int32_t done, std::int32_t total) {
    setProgress(total > 0 ? static_cast<float>(done) / static_cast<float>(total) : 0.0f);
  }
  virtual void setProgress(float fraction) { (void)fraction; }
  // Whether the user asked the operation to stop.
  virtual bool isCancelled() { return false; }

  // Counting in steps: step(n) adds n steps of the step size to the count and
  // reports (count, total).
  virtual void beginSteps(std::int32_t total) {
    stepSize_ = 1;
    count_ = 0;
    total_ = total;
  }
  virtual void setStepSize(std::int32_t stepSize) { stepSize_ = stepSize; }
  virtual void step(std::int32_t n) {
    count_ += n * stepSize_;
    setProgress(count_, total_);
  }

  std::int32_t stepSize() const { return stepSize_; }
  std::int32_t count() const { return count_; }
  std::int32_t total() const { return total_; }

 private:
  std::int32_t stepSize_ = 1;
  std::int32_t count_ = 0;
  std::int32_t total_ = 0;
};
