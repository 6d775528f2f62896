// The io half of the platform seam bound to nothing: the cost of a port
// access is the call itself.
#include "null_port.h"

#include "platform/platform.h"

namespace nullport {
std::uint64_t g_accesses = 0;
std::uint8_t g_answer = 0xFF;
std::vector<Call>* g_capture = nullptr;
}  // namespace nullport

namespace platform {

bool ArrangePortAccess(std::uint16_t) { return true; }

bool PortAccessNeedsDevice() { return false; }

void PortOut(std::uint16_t port, std::uint8_t value) {
    ++nullport::g_accesses;
    if (nullport::g_capture) nullport::g_capture->push_back({true, port, value});
}

std::uint8_t PortIn(std::uint16_t port) {
    ++nullport::g_accesses;
    if (nullport::g_capture) nullport::g_capture->push_back({false, port, nullport::g_answer});
    return nullport::g_answer;
}

void SleepMs(int) {}

}  // namespace platform
