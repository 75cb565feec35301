#pragma once
// What several network tests share.

#include <functional>
#include <string>

#include "engine/report/exception.h"

namespace network_test {

// The key of the XNetwork the call throws, or "" when it throws nothing.
inline std::string keyThrownBy(const std::function<void()>& call) {
  try {
    call();
  } catch (const XNetwork& error) {
    return error.message().text();
  }
  return "";
}

}  // namespace network_test
