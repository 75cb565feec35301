#pragma once
// The network the program creates: sessions over TCP/IP, its address built
// from the text the player typed (a host name or address, with or without
// a port; empty on a host, and on a client for discovery by broadcast).

#include "engine/network/win32/dp_network.h"

class DPTCPNetwork : public DPNetwork {
 public:
  // The program's own application id: every peer uses the same one.
  static const plat::dp::GUID applicationId;

  DPTCPNetwork() : DPNetwork(applicationId) {}
  ~DPTCPNetwork() override = default;

  String className() const override { return "DPTCPNetwork"; }

  // Nothing while lobby-launched; else builds the address, then
  // DPNetwork's initialise. Throws "net_createAddress" when the address
  // cannot be built.
  void initialise(const String& address) override;
  void buildTCPAddress(const String& address);
};

// A new network, or null when memory runs out; the constructor's XNetwork
// passes on.
DPTCPNetwork* createDPTCPNetwork();
