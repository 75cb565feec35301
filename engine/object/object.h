#pragma once
// The base of every engine resource: its class name and the memory it holds.
// Whoever creates an Object holds its first reference.

#include <cstdint>

#include "engine/object/ref_count.h"
#include "engine/string/string.h"

class Object : public RefCount {
 public:
  Object() { setReferenceCount(1); }

  // Exactly the class's own name; a class that does not override answers its
  // nearest base's name.
  virtual String className() const { return "Object"; }
  // Bytes of pixel, sound or tile data held; the object caches count it
  // against their budgets.
  virtual std::uint32_t memoryUsage() const { return 0; }
  // The object caches stop evicting at an object that answers true.
  virtual bool isPinned() const { return false; }
};

// An owning pointer: releases its object when destroyed or reset.
class ObjectRef {
 public:
  ObjectRef() = default;
  // Takes over one reference the caller already holds.
  explicit ObjectRef(Object* object) : object_(object) {}
  // A reference of its own to the object (none for null).
  static ObjectRef retained(Object* object) {
    if (object) object->retain();
    return ObjectRef(object);
  }
  ObjectRef(const ObjectRef& other) : object_(other.object_) {
    if (object_) object_->retain();
  }
  ObjectRef(ObjectRef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  ~ObjectRef() {
    if (object_) object_->release();
  }
  ObjectRef& operator=(ObjectRef other) noexcept {
    Object* previous = object_;
    object_ = other.object_;
    other.object_ = previous;
    return *this;
  }
  // Takes over one reference the caller holds, releasing the old object.
  void reset(Object* object = nullptr) { *this = ObjectRef(object); }

  Object* get() const { return object_; }
  Object* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  Object* object_ = nullptr;
};
