/*
 * Checks the byte formats of the DirectPlay layer: message frames, the join handshake, the
 * discovery records and the lobby's address blocks. Bytes come from the encoders or are put
 * together by hand, go through FrameReader or a decode function, and must then match what went in
 * or be refused. A reader is told which frame type to expect, is fed bytes, and is asked for
 * frames until it has no whole one left. The lobby test goes through the COM interface, where a
 * first call asks for the size and a second fills the buffer.
 */
#include "platform/dplay/dplay_wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dplay/dplay.h"
#include "platform/dplay/dplay_lobby.h"

namespace {

using namespace plat::dp;

// Builds a frame by hand: the length in four bytes, lowest first, then the type, then a payload of
// zeros. A length of 300 gives 44, 1, 0, 0 before the type.
std::vector<std::uint8_t> frameBytes(std::uint32_t length, std::uint8_t type) {
  std::vector<std::uint8_t> bytes = {std::uint8_t(length), std::uint8_t(length >> 8),
                                     std::uint8_t(length >> 16), std::uint8_t(length >> 24), type};
  // From 100000 up only the five header bytes are made. The largest message is therefore expected
  // to be incomplete, and a longer one must be refused on its header alone.
  bytes.resize(bytes.size() + (length < 100000 ? length : 0), 0);
  return bytes;
}

TEST(DPWire, EachFrameTypeHasItsOwnBounds) {
  struct Case {
    const char* name;
    std::uint32_t length;
    std::uint8_t type;
    FrameReader::Status status;
    // The one type the reader expects (0: any).
    std::uint8_t expected = 0;
  };
  // The last four cases tie the reader to one type: a frame that is well formed in itself is still
  // garbled when another type is expected.
  const Case cases[] = {
      {"an empty message", 0, frameMessage, FrameReader::Status::frame},
      {"the largest message", maxMessageBytes, frameMessage, FrameReader::Status::incomplete},
      {"a longer message", maxMessageBytes + 1, frameMessage, FrameReader::Status::garbled},
      {"a join request without a password", joinRequestMinBytes, frameJoinRequest,
       FrameReader::Status::frame},
      {"a short join request", joinRequestMinBytes - 1, frameJoinRequest, FrameReader::Status::garbled},
      {"a long join request", joinRequestMaxBytes + 1, frameJoinRequest, FrameReader::Status::garbled},
      {"a join answer", joinAnswerBytes, frameJoinAnswer, FrameReader::Status::frame},
      {"a long join answer", joinAnswerBytes + 1, frameJoinAnswer, FrameReader::Status::garbled},
      {"type 0", 1, 0, FrameReader::Status::garbled},
      {"type 4", 1, 4, FrameReader::Status::garbled},
      {"the join request expected", joinRequestMinBytes, frameJoinRequest, FrameReader::Status::frame,
       frameJoinRequest},
      {"the largest message where a join request is expected", maxMessageBytes, frameMessage,
       FrameReader::Status::garbled, frameJoinRequest},
      {"a join answer where a join request is expected", joinAnswerBytes, frameJoinAnswer,
       FrameReader::Status::garbled, frameJoinRequest},
      {"a join request where messages are expected", joinRequestMinBytes, frameJoinRequest,
       FrameReader::Status::garbled, frameMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameReader reader;
    // Set before the bytes go in, because the expected type decides how the header is judged.
    reader.expect(c.expected);
    const auto bytes = frameBytes(c.length, c.type);
    reader.append(bytes.data(), bytes.size());
    std::uint8_t type = 0;
    const std::uint8_t* payload = nullptr;
    std::uint32_t length = 0;
    EXPECT_EQ(reader.next(type, payload, length), c.status);
    if (c.status == FrameReader::Status::frame) {
      EXPECT_EQ(length, c.length);
    }
    if (c.status == FrameReader::Status::garbled) {
      // Garbled is final: a second call must say so again and not search for a new frame behind
      // the bad header.
      EXPECT_EQ(reader.next(type, payload, length), c.status);
    }
  }
}

TEST(DPWire, FramesArriveWholeWhateverTheChunks) {
  std::vector<std::uint8_t> stream;
  // Payload n is n * 7 bytes of value n, so a lost or swapped frame shows in its length and last
  // byte. Frame 0 is empty and frame 39 holds 273 bytes.
  for (std::uint32_t n = 0; n < 40; ++n) {
    std::vector<std::uint8_t> payload(n * 7, std::uint8_t(n));
    appendFrame(stream, frameMessage, payload.data(), std::uint32_t(payload.size()));
  }
  // Chunks of 1 and 3 split even the five-byte header, while 100000 hands over the whole stream,
  // 5460 payload bytes and the headers, in one append.
  for (std::size_t chunk : {1u, 3u, 64u, 100000u}) {
    SCOPED_TRACE(chunk);
    FrameReader reader;
    std::uint32_t seen = 0;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      reader.append(stream.data() + at, std::min(chunk, stream.size() - at));
      std::uint8_t type;
      const std::uint8_t* payload;
      std::uint32_t length;
      // One append can complete several frames, so the reader is drained before more bytes are
      // added.
      while (reader.next(type, payload, length) == FrameReader::Status::frame) {
        ASSERT_EQ(length, seen * 7);
        // Frame 0 has no last byte: length - 1 would wrap round to 4294967295.
        if (length > 0) {
          EXPECT_EQ(payload[length - 1], seen);
        }
        ++seen;
      }
    }
    EXPECT_EQ(seen, 40u);
    EXPECT_EQ(reader.pending(), 0u);
  }
}

TEST(DPWire, HandshakeAndDiscoveryRecordsRoundTripAndRefuseDamage) {
  JoinRequest request;
  request.application.bytes[0] = 1;
  request.instance.bytes[15] = 2;
  request.password = "pass word";
  const auto bytes = encodeJoinRequest(request);
  JoinRequest back;
  ASSERT_TRUE(decodeJoinRequest(bytes.data(), std::uint32_t(bytes.size()), back));
  EXPECT_EQ(back.password, "pass word");
  EXPECT_EQ(back.instance, request.instance);
  // Cuts the record at each shorter length, from no bytes up to one byte missing; a partial record
  // must never decode.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(decodeJoinRequest(bytes.data(), std::uint32_t(cut), back)) << cut;

  JoinAnswer answer{JoinResult::full, 0};
  const auto answerBytes = encodeJoinAnswer(answer);
  JoinAnswer answerBack;
  ASSERT_TRUE(decodeJoinAnswer(answerBytes.data(), joinAnswerBytes, answerBack));
  EXPECT_EQ(answerBack.result, JoinResult::full);
  // An accepted player is never the system or the host.
  const auto bad = encodeJoinAnswer({JoinResult::accepted, 1});
  EXPECT_FALSE(decodeJoinAnswer(bad.data(), joinAnswerBytes, answerBack));
  auto unknown = encodeJoinAnswer({JoinResult::accepted, 5});
  // Puts an unknown value in place of the result. The player id is 5 here, so the rule on ids
  // tested just above is not what refuses it.
  unknown[0] = 9;
  EXPECT_FALSE(decodeJoinAnswer(unknown.data(), joinAnswerBytes, answerBack));

  SessionReply reply;
  reply.application.bytes[3] = 3;
  reply.instance.bytes[4] = 4;
  reply.flags = 0x3040;
  reply.currentPlayers = 2;
  reply.maxPlayers = 16;
  reply.user[2] = 77;
  reply.port = 47700;
  reply.name = "Game";
  const auto replyBytes = encodeReply(reply);
  SessionReply replyBack;
  ASSERT_TRUE(decodeReply(replyBytes.data(), replyBytes.size(), replyBack));
  EXPECT_EQ(replyBack.name, "Game");
  EXPECT_EQ(replyBack.user[2], 77u);
  EXPECT_EQ(replyBack.port, 47700);
  for (std::size_t cut = 0; cut < replyBytes.size(); ++cut)
    EXPECT_FALSE(decodeReply(replyBytes.data(), cut, replyBack));
  GUID application;
  const auto probe = encodeProbe(reply.application);
  ASSERT_TRUE(decodeProbe(probe.data(), probe.size(), application));
  EXPECT_EQ(application, reply.application);
  // A valid reply given to the probe decoder must be refused: the two records have to be told
  // apart by their bytes.
  EXPECT_FALSE(decodeProbe(replyBytes.data(), replyBytes.size(), application));
}

TEST(DPWire, TheLobbyBuildsAddressesInTwoCalls) {
  void* object = nullptr;
  ASSERT_EQ(
      CoCreateInstance(CLSID_DirectPlayLobby, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectPlayLobby3A, &object),
      S_OK);
  auto* lobby = static_cast<IDirectPlayLobby3A*>(object);
  const char text[] = "127.0.0.1:5000";
  DWORD size = 0;
  // Without a buffer the call only reports the size needed. The text counts 15 bytes, its closing
  // zero included.
  EXPECT_EQ(lobby->CreateAddress(DPSPGUID_TCPIP, DPAID_INet, text, sizeof text, nullptr, &size),
            DPERR_BUFFERTOOSMALL);
  std::vector<std::uint8_t> address(size);
  ASSERT_EQ(lobby->CreateAddress(DPSPGUID_TCPIP, DPAID_INet, text, sizeof text, address.data(), &size), S_OK);
  std::string back;
  std::uint16_t port = 0;
  ASSERT_TRUE(decodeAddress(address.data(), back, port));
  EXPECT_EQ(back, "127.0.0.1:5000");
  // The first GUID has to name a service provider; an address type in its place is refused.
  EXPECT_EQ(lobby->CreateAddress(DPAID_INet, DPAID_INet, text, sizeof text, nullptr, &size),
            DPERR_INVALIDPARAMS);
  prepareLobbyLaunch(std::nullopt);
  EXPECT_EQ(lobby->GetConnectionSettings(0, nullptr, &size), DPERR_NOTLOBBIED);

  // Settings whose address block is shorter than it says, or than an
  // address header, are refused without reading past the block.
  DPSESSIONDESC2 session{};
  DPLCONNECTION connection{};
  connection.lpSessionDesc = &session;
  connection.lpAddress = address.data();
  connection.dwAddressSize = DWORD(address.size() - 1);
  EXPECT_EQ(lobby->SetConnectionSettings(0, 0, &connection), DPERR_INVALIDPARAMS);
  // A separate copy of four bytes, so that a read past the stated size would leave the vector and
  // not land in the rest of the address.
  std::vector<std::uint8_t> stub(address.begin(), address.begin() + 4);
  connection.lpAddress = stub.data();
  connection.dwAddressSize = DWORD(stub.size());
  EXPECT_EQ(lobby->SetConnectionSettings(0, 0, &connection), DPERR_INVALIDPARAMS);
  // The same block with its true size is accepted, which shows that the sizes caused the two
  // refusals.
  connection.lpAddress = address.data();
  connection.dwAddressSize = DWORD(address.size());
  EXPECT_EQ(lobby->SetConnectionSettings(0, 0, &connection), S_OK);
  lobby->Release();
}

}  // namespace
