#pragma once
// A window style: the fonts, cursors and colours the windows draw with,
// found by name. So far only the name.

#include "engine/object/object.h"

class Style : public Object {
 public:
  explicit Style(const String& name = String()) : name(name) {}
  String className() const override { return "Style"; }

  String name;
};
