#pragma once
// A network handler for tests that writes down what it is told, in order,
// as short lines ("joined 7", "left 7", "lost", "message 4 from 7").

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/network/network.h"

class HandlerLog : public Network::Handler {
 public:
  void playerJoined(Network::PlayerRecord* player) override {
    lastJoined = player;
    lastJoinedId = idOf(player);
    lines.push_back("joined " + lastJoinedId);
  }
  void playerLeft(Network::PlayerRecord* player) override { lines.push_back("left " + idOf(player)); }
  void sessionLost() override { lines.push_back("lost"); }
  void handleMessage(const void* data, std::int32_t length, Network::PlayerRecord* from) override {
    messages.emplace_back(static_cast<const char*>(data), static_cast<std::size_t>(length));
    lines.push_back("message " + std::to_string(length) + " from " + idOf(from));
    if (onMessage) onMessage();
  }

  static std::string idOf(const Network::PlayerRecord* player) {
    return player == nullptr ? "none" : std::to_string(player->id);
  }

  std::vector<std::string> lines;
  std::vector<std::string> messages;
  Network::PlayerRecord* lastJoined = nullptr;
  // The id of the last who joined, still there once its record is gone.
  std::string lastJoinedId;
  // Runs inside handleMessage, after the message is written down.
  std::function<void()> onMessage;
};
