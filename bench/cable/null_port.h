// A port that answers a fixed byte and only counts what it is asked.
#pragma once

#include <cstdint>
#include <vector>

namespace nullport {

struct Call {
    bool out;
    std::uint16_t port;
    std::uint8_t value;
};

extern std::uint64_t g_accesses;
extern std::uint8_t g_answer;         // what every read answers
extern std::vector<Call>* g_capture;  // when set, every call is appended

}  // namespace nullport
