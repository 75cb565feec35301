// Feeds arbitrary bytes to the session layer as the stream a peer sent on
// its connection: to a host as a joining client's handshake and messages,
// and to a joining client as its host's answer and messages. The first byte
// picks the side (bit 0) and the chunk size the stream arrives in. No real
// socket is used: a backend stands in for the system's and hands out the
// bytes. The layer must take any stream without crashing or hanging, every
// message taken must come out whole, and a message its sender never saw
// (one the host kicks the sender for, first byte 0xEE) goes with it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dplay/dplay.h"
#include "platform/dplay/dplay_lobby.h"
#include "tests/support/one_peer_socket_backend.h"

using namespace plat::dp;

namespace {

// One peer whose bytes are the fuzzer's; what the layer sends is taken and
// forgotten. The stream's end is the peer going away.
class StreamBackend : public OnePeerSocketBackend {
 public:
  StreamBackend(const std::uint8_t* data, std::size_t size, std::size_t chunk)
      : data_(data), size_(size), chunk_(chunk) {}

  plat::IoResult send(plat::SocketId socket, const void*, std::size_t length) override {
    return socket == peer && !closed_ ? plat::IoResult(length) : -1;
  }
  plat::IoResult receive(plat::SocketId socket, void* data, std::size_t capacity) override {
    if (socket != peer || closed_) return -1;
    if (at_ >= size_) {
      closed_ = true;
      return -1;
    }
    const std::size_t length = std::min({chunk_, capacity, size_ - at_});
    std::memcpy(data, data_ + at_, length);
    at_ += length;
    return plat::IoResult(length);
  }
  void close(plat::SocketId socket) override {
    if (socket == peer) closed_ = true;
  }

  bool finished() const { return closed_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t chunk_;
  std::size_t at_ = 0;
  bool closed_ = false;
};

// Takes every waiting message into the buffer, which starts empty for each
// input as a fresh process's does; a message whose first byte is 0xEE has
// the host kick its sender.
void takeAll(IDirectPlay4A& directPlay, bool hosting, std::vector<std::uint8_t>& buffer) {
  for (int taken = 0; taken < 100000; ++taken) {
    DWORD count = 0;
    if (failed(directPlay.GetMessageCount(0, &count)) || count == 0) return;
    DPID from = 0;
    DPID to = 0;
    DWORD size = DWORD(buffer.size());
    HRESULT result =
        directPlay.Receive(&from, &to, DPRECEIVE_ALL, buffer.empty() ? nullptr : buffer.data(), &size);
    if (result == DPERR_BUFFERTOOSMALL) {
      // A message that does not fit asks for more room than was given.
      if (size <= buffer.size()) __builtin_trap();
      buffer.resize(size);
      result = directPlay.Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &size);
    }
    if (failed(result)) return;
    if (size > maxMessageBytes + 64) __builtin_trap();
    if (from == DPID_SYSMSG) {
      std::uint32_t type = 0;
      if (size >= 4) std::memcpy(&type, buffer.data(), 4);
      if (type == DPSYS_CREATEPLAYERORGROUP && size >= sizeof(DPMSG_CREATEPLAYERORGROUP)) {
        DPMSG_CREATEPLAYERORGROUP message;
        std::memcpy(&message, buffer.data(), sizeof message);
        void* link = &buffer;
        directPlay.SetPlayerData(message.dpId, &link, sizeof link, DPSET_LOCAL);
      }
      continue;
    }
    if (hosting) {
      void* link = nullptr;
      DWORD linkSize = sizeof link;
      // A message of a player the host kicked never comes out.
      if (failed(directPlay.GetPlayerData(from, &link, &linkSize, DPGET_LOCAL))) __builtin_trap();
      if (size > 0 && buffer[0] == 0xEE) directPlay.DestroyPlayer(from);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  setenv("KEZ_NET_LOOPBACK_ONLY", "1", 1);
  static const std::size_t chunks[] = {1, 3, 5, 64, 4096, 65536};
  const bool hosting = (data[0] & 1) == 0;
  const std::size_t chunk = chunks[(data[0] >> 1) % (sizeof chunks / sizeof chunks[0])];
  StreamBackend backend(data + 1, size - 1, chunk);
  plat::setSocketBackend(&backend);

  void* object = nullptr;
  CoCreateInstance(CLSID_DirectPlay, nullptr, CLSCTX_ALL, IID_IDirectPlay4A, &object);
  auto* directPlay = static_cast<IDirectPlay4A*>(object);
  const auto address = encodeAddress(hosting ? "" : "127.0.0.1", 47700);
  directPlay->InitializeConnection(address.data(), 0);
  DPSESSIONDESC2 description;
  description.dwSize = 80;
  description.dwMaxPlayers = 16;
  description.lpszSessionNameA = "Fuzz";
  bool open = false;
  if (hosting) {
    open = !failed(directPlay->Open(&description, DPOPEN_CREATE));
  } else {
    HRESULT result = DPERR_CONNECTING;
    for (int tries = 0; result == DPERR_CONNECTING && tries < 100000 && !backend.finished(); ++tries)
      result = directPlay->Open(&description, DPOPEN_JOIN);
    if (result == DPERR_CONNECTING) result = directPlay->Open(&description, DPOPEN_JOIN);
    open = !failed(result);
  }
  if (open) {
    DPID player = 0;
    directPlay->CreatePlayer(&player, nullptr, nullptr, nullptr, 0, hosting ? DPPLAYER_SERVERPLAYER : 0);
    std::vector<std::uint8_t> buffer;
    for (int rounds = 0; rounds < 100000 && !backend.finished(); ++rounds)
      takeAll(*directPlay, hosting, buffer);
    takeAll(*directPlay, hosting, buffer);
  }
  directPlay->Release();
  plat::setSocketBackend(nullptr);
  return 0;
}
