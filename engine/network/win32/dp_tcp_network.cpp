/*
 * Turns the player's address text into the TCP/IP address bytes the session layer connects with.
 * initialise fills addressBytes first and then runs initialiseConnection; a lobby-launched network
 * skips both steps.
 */
#include "engine/network/win32/dp_tcp_network.h"

#include <new>

#include "engine/report/exception.h"
#include "platform/dplay/dplay.h"
#include "platform/dplay/dplay_lobby.h"

using namespace plat::dp;

// Any value serves as long as every peer uses the same one.
const GUID DPTCPNetwork::applicationId{
    {0x6b, 0x65, 0x7a, 0x2d, 0x74, 0x61, 0x63, 0x74, 0x69, 0x63, 0x73, 0x2d, 0x6e, 0x65, 0x74, 0x31}};

void DPTCPNetwork::initialise(const String& newAddress) {
  if (lobbyLaunched) return;
  buildTCPAddress(newAddress);
  initialiseConnection(newAddress);
}

void DPTCPNetwork::buildTCPAddress(const String& text) {
  if (lobby == nullptr) throw XNetwork("net_createAddress");
  DWORD size = 0;
  // Called without a buffer, CreateAddress must refuse with the too-small error and report the
  // size it needs; any other answer leaves no size to allocate.
  if (lobby->CreateAddress(DPSPGUID_TCPIP, DPAID_INet, text.text(), text.length(), nullptr, &size) !=
      DPERR_BUFFERTOOSMALL)
    throw XNetwork("net_createAddress");
  addressBytes.assign(size, 0);
  if (failed(lobby->CreateAddress(DPSPGUID_TCPIP, DPAID_INet, text.text(), text.length(), addressBytes.data(),
                                  &size)))
    throw XNetwork("net_createAddress");
}

DPTCPNetwork* createDPTCPNetwork() { return new (std::nothrow) DPTCPNetwork; }
