/*
 * Keeps the fault counters in a function-local static, built on first use.
 */
#include "platform/file/file_faults.h"

namespace plat {

FileFaults& fileFaults() {
  static FileFaults faults;
  return faults;
}

}  // namespace plat
