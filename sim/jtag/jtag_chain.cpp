#include "sim/jtag/jtag_chain.h"

#include <sstream>

#include "base/numbers.h"

namespace sim {
namespace {
constexpr std::size_t kMaxDevices = 8;
constexpr unsigned kMaxIrLength = 32;
}  // namespace

bool ParseChainText(const std::string& text, ChainLayout* layout) {
    ChainLayout s;
    bool arm_seen = false;
    std::size_t devices = 0;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (++devices > kMaxDevices) return false;
        if (item == "arm") {
            if (arm_seen) return false;
            arm_seen = true;
            continue;
        }
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos) return false;  // the simulated device needs its IDCODE
        const auto ir = base::ParseU32(item.substr(0, colon));
        const auto id = base::ParseU32(item.substr(colon + 1));
        if (!ir || *ir < 1 || *ir > kMaxIrLength || !id) return false;
        (arm_seen ? s.tdi_side : s.tdo_side).push_back({*ir, *id});
    }
    if (!arm_seen || text.empty() || text.back() == ',') return false;
    *layout = s;
    return true;
}

JtagChain::JtagChain(Tap& arm, const ChainLayout& layout) {
    for (const ChainTap& t : layout.tdo_side) others_.push_back(std::make_unique<SimpleTap>(t.ir_length, t.idcode));
    for (const ChainTap& t : layout.tdi_side) others_.push_back(std::make_unique<SimpleTap>(t.ir_length, t.idcode));
    // TDI reaches the TDI-side devices first (the one nearest TDI first),
    // then the ARM, then the TDO-side devices down to the one nearest TDO.
    const std::size_t tdo_count = layout.tdo_side.size();
    for (std::size_t i = others_.size(); i > tdo_count; --i) from_tdi_.push_back(others_[i - 1].get());
    from_tdi_.push_back(&arm);
    for (std::size_t i = tdo_count; i > 0; --i) from_tdi_.push_back(others_[i - 1].get());
}

void JtagChain::SetPins(bool tck, bool tms, bool tdi) {
    // TDO changes only on falling edges, so on a rising edge every device
    // takes the bit its neighbour put out before this edge.
    bool in = tdi;
    for (JtagPins* p : from_tdi_) {
        p->SetPins(tck, tms, in);
        in = p->Tdo();
    }
}

void JtagChain::Reset() {
    for (JtagPins* p : from_tdi_) p->Reset();
}

}  // namespace sim
