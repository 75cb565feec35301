// The options' network settings applied to the session layer.

#include "common/options.h"
#include "platform/dplay/dplay.h"

void Options::applyNetwork() {
  // The record holds the port within 1..65535 once read or written; a
  // value set in between is held there too.
  std::int32_t port = networkPort;
  if (port < 1) port = 1;
  if (port > 65535) port = 65535;
  plat::dp::directPlaySettings().port = static_cast<std::uint16_t>(port);
}
