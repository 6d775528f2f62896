#include "sim/adapter/plain_cable.h"

namespace sim {
namespace {

constexpr int kNotWired = -1;
// Status register bits by their DB-25 pin.
constexpr int kBusyBit = 7;    // pin 11, inverted by the port
constexpr int kSelectBit = 4;  // pin 13
// Every status line high (floating, pulled up): BUSY then reads 0.
constexpr std::uint8_t kStatusLinesHigh = 0x7F;

}  // namespace

bool ParseCableKind(const std::string& name, CableKind* kind) {
    static const struct {
        const char* name;
        CableKind kind;
    } kNames[] = {{"adapter", CableKind::Adapter},
                  {"wiggler", CableKind::Wiggler},
                  {"arm-jtag", CableKind::ArmJtag},
                  {"dlc5", CableKind::Dlc5}};
    for (const auto& n : kNames)
        if (name == n.name) {
            *kind = n.kind;
            return true;
        }
    return false;
}

PlainCable::PlainCable(CableKind kind) {
    switch (kind) {
        case CableKind::ArmJtag:
            tck_ = {2, false}, tms_ = {1, false}, tdi_ = {3, false};
            ntrst_ = {0, true}, nsrst_ = {4, false};
            tdo_status_bit_ = kBusyBit;
            break;
        case CableKind::Dlc5:
            tck_ = {1, false}, tms_ = {2, false}, tdi_ = {0, false};
            ntrst_ = {kNotWired, false}, nsrst_ = {kNotWired, false};
            tdo_status_bit_ = kSelectBit;
            break;
        case CableKind::Wiggler:
        case CableKind::Adapter:  // not a plain cable; the Wiggler's wiring keeps the object sound
        default:
            tck_ = {2, false}, tms_ = {1, false}, tdi_ = {3, false};
            ntrst_ = {4, false}, nsrst_ = {0, true};
            tdo_status_bit_ = kBusyBit;
            break;
    }
}

CableLines PlainCable::Lines(std::uint8_t data) const {
    // The level the cable drives onto the target's line.
    auto level = [data](const Wire& w) { return (((data >> w.data_bit) & 1u) != 0) != w.inverting; };
    CableLines l{};
    l.tck = level(tck_);
    l.tms = level(tms_);
    l.tdi = level(tdi_);
    // An unwired reset line stays high (released) at the target.
    l.trst_asserted = ntrst_.data_bit != kNotWired && !level(ntrst_);
    l.srst_asserted = nsrst_.data_bit != kNotWired && !level(nsrst_);
    return l;
}

std::uint8_t PlainCable::Status(bool tdo) const {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << tdo_status_bit_);
    // BUSY reads the inverse of its line; the other lines read as they are.
    const bool reads_set = tdo_status_bit_ == kBusyBit ? !tdo : tdo;
    return reads_set ? static_cast<std::uint8_t>(kStatusLinesHigh | bit)
                     : static_cast<std::uint8_t>(kStatusLinesHigh & ~bit);
}

}  // namespace sim
