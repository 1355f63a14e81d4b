#pragma once
// Messages between the tool and a sensor endpoint on loopback TCP: kind (one ASCII byte),
// length (two bytes, big-endian), payload.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace endpoint {

constexpr uint8_t kHello = 'H';
constexpr uint8_t kOpen = 'O';
constexpr uint8_t kClose = 'C';
constexpr uint8_t kWrite = 'W';
constexpr uint8_t kRead = 'R';
constexpr uint8_t kBitMode = 'M';
constexpr uint8_t kGetPins = 'G';
constexpr uint8_t kPins = 'g';
constexpr uint8_t kPurge = 'P';

constexpr size_t kMaxPayload = 0xFFFF;

struct Message {
    uint8_t kind = 0;
    std::vector<uint8_t> payload;
};

// Encodes one message; a payload longer than a message can carry goes out as several.
std::vector<uint8_t> encode(uint8_t kind, const std::vector<uint8_t>& payload = {});
// Takes the first complete message off the front of buffer; false while it is incomplete.
bool takeMessage(std::vector<uint8_t>& buffer, Message& out);

void putU32(std::vector<uint8_t>& out, uint32_t v);
uint32_t getU32(const uint8_t* p);

} // namespace endpoint
