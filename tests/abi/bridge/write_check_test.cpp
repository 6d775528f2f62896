// What the bridge checks of GDB's writes, on memory that ignores them (a
// ROM the bridge knows nothing of): a small write fails, a load-sized run
// is left to GDB's compare-sections unless loads are checked too.
#include <vector>

#include "bridge_fixture.h"

namespace {

using bridgetest::Bridge;
using bridgetest::XPacket;

constexpr std::uint32_t kRomBase = 0x40000, kRomBytes = 0x4000;

class BridgeOnRom : public Bridge {
protected:
    void SetUp() override {
        platform::simbind::BindingConfig binding = RamBoard();
        binding.target.read_only.push_back({kRomBase, kRomBytes});
        StartOn(binding);
    }
};

struct Row {
    const char* name;
    std::uint32_t bytes;
    bool verifyLoads;
    bool fails;
};

TEST_F(BridgeOnRom, ChecksSmallWritesAndLoadsOnlyWhenAsked) {
    const Row rows[] = {
        {"a poke", 4, false, true},
        {"a variable", 100, false, true},
        {"a load's run", 8192, false, false},
        {"a load's run, loads checked", 8192, true, true},
    };
    for (const Row& r : rows) {
        target_.set_verify_loads(r.verifyLoads);
        const std::vector<std::uint8_t> bytes(r.bytes, 0x5A);
        std::string reply = Packet(XPacket(kRomBase, bytes));
        if (reply == "OK") reply = Packet("g");  // a held run is sent (and checked) by the next packet
        EXPECT_EQ(reply.substr(0, 1) == "E", r.fails) << r.name << ": " << reply;
    }
}

}  // namespace
