// The watchpoint-unit leases as the TAP sees them when the core resumes:
// without a lease exactly the described writes, with one the lease's six
// registers of its unit (control value last) in place of that unit's
// control write, and nothing else changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "engine/units.h"
#include "engine_fixture.h"

namespace engineunit {
namespace {

// Checks which EmbeddedICE registers a resume writes, how large an address block a watch covers,
// and which lease requests are refused. Each resume case takes a lease, clears the port record and
// calls ArmResume, and IceWrites then turns the recorded scans back into register and value pairs.
// The whole list is compared, so an extra, missing or reordered write fails the case. Leases need
// a halted session, so the state is set before the first one is requested.
struct IceWrite {
    int reg;
    std::uint32_t value;
    bool operator==(const IceWrite&) const = default;
};

// The 38-bit scan chain 2 writes (read/write bit 1), in order.
std::vector<IceWrite> IceWrites() {
    std::vector<IceWrite> writes;
    for (const TapScan& s : Walk().scans) {
        // Instruction scans and data scans of other lengths are skipped. Bit 37 travels last and
        // is 1 for a write.
        if (s.ir || s.tdi.size() != 38 || s.tdi[37] != 1) continue;
        std::uint32_t value = 0;
        int reg = 0;
        // Data travels bit 0 first, unlike the scan chain 1 words, which start at bit 31.
        for (int b = 0; b < 32; ++b) value |= static_cast<std::uint32_t>(s.tdi[b]) << b;
        // The register number follows the data, also low bit first: 0, 0, 1, 0, 1 gives 4 + 16 =
        // 20.
        for (int b = 0; b < 5; ++b) reg |= s.tdi[32 + b] << b;
        writes.push_back({reg, value});
    }
    return writes;
}

// Debug control reads as 0 on the recording port: INTDIS cleared gives 0.
const std::vector<IceWrite> kDescribedResume = {{12, 0x1F7}, {20, 0x1F7}, {0, 0}};

struct LeaseCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything.
    void (*lease)();
    std::vector<IceWrite> expected;
};

// These entries copy kDescribedResume during static initialization, so it must stay defined above
// them. Reads and writes differ in bit 0 of the control value (0x108 against 0x109). Mask 0xF6
// leaves that bit compared, while 0xF7 masks it out for an access watch.
const LeaseCase kCases[] = {
    {"NoLease", [] {}, kDescribedResume},
    {"Unit1WriteWord",
     [] { ASSERT_EQ(engine::UnitWatchSet(1, 0x2000, 4, engine::kWatchWrite, false, 0, 0), engine::UnitResult::kOk); },
     {{12, 0x1F7}, {16, 0x2000}, {17, 3}, {18, 0}, {19, 0xFFFFFFFF}, {21, 0xF6}, {20, 0x109}, {0, 0}}},
    {"Unit0ReadWidenedBlock",  // 0x2003..0x2004 straddles a word: an 8-byte block
     [] { ASSERT_EQ(engine::UnitWatchSet(0, 0x2003, 2, engine::kWatchRead, false, 0, 0), engine::UnitResult::kOk); },
     {{8, 0x2000}, {9, 7}, {10, 0}, {11, 0xFFFFFFFF}, {13, 0xF6}, {12, 0x108}, {20, 0x1F7}, {0, 0}}},
    {"Unit1AccessOfOneValue",
     [] {
         ASSERT_EQ(engine::UnitWatchSet(1, 0x2001, 1, engine::kWatchAccess, true, 0x5A, 0xFFFFFF00),
                   engine::UnitResult::kOk);
     },
     {{12, 0x1F7}, {16, 0x2001}, {17, 0}, {18, 0x5A}, {19, 0xFFFFFF00}, {21, 0xF7}, {20, 0x108}, {0, 0}}},
    {"Unit1SecondHardwareBreakpoint",
     [] { ASSERT_EQ(engine::UnitBreakSet(0x8010), engine::UnitResult::kOk); },
     {{12, 0x1F7}, {16, 0x8010}, {17, 1}, {18, 0}, {19, 0xFFFFFFFF}, {21, 0xF7}, {20, 0x1F7}, {0, 0}}},
};

class UnitsResumeTest : public EngineRecordTest, public ::testing::WithParamInterface<LeaseCase> {};

TEST_P(UnitsResumeTest, ResumeWritesTheDescribedUnitsOrTheLease) {
    engine::SetSessionState(engine::SESSION_STOPPED);
    GetParam().lease();
    RecordPort::ClearRecord();  // a lease itself scans nothing
    engine::ArmResume();
    EXPECT_EQ(IceWrites(), GetParam().expected);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Leases, UnitsResumeTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnitBlockMask, SmallestAlignedPowerOfTwoBlock) {
    struct Row {
        std::uint32_t address, length, mask;
    };
    // The mask has to cover the first and the last byte. 0x1FFF with length 2 ends at 0x2000, and
    // the two differ up to bit 13, so the smallest aligned block is 16 KB, mask 0x3FFF.
    const Row rows[] = {
        {0x1000, 1, 0}, {0x1001, 1, 0}, {0x1000, 4, 3},      {0x1002, 2, 1},       {0x1002, 4, 7},
        {0x1003, 2, 7}, {0x1000, 5, 7}, {0x1FFF, 2, 0x3FFF}, {0x0, 0x1000, 0xFFF}, {0, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const Row& r : rows)
        EXPECT_EQ(engine::BlockMask(r.address, r.length), r.mask) << std::hex << r.address << " " << r.length;
}

TEST_F(EngineRecordTest, LeasesAreRefusedOutsideTheHaltedStatesAndForBadArguments) {
    engine::SetSessionState(engine::SESSION_RUNNING);
    EXPECT_EQ(engine::UnitWatchSet(1, 0x2000, 4, engine::kWatchWrite, false, 0, 0), engine::UnitResult::kErrState);
    EXPECT_EQ(engine::UnitBreakSet(0x2000), engine::UnitResult::kErrState);
    EXPECT_EQ(engine::UnitClear(1), engine::UnitResult::kErrState);
    // From here the state allows leases, so each refusal below comes from its argument.
    engine::SetSessionState(engine::SESSION_STOPPED);
    EXPECT_EQ(engine::UnitWatchSet(2, 0x2000, 4, engine::kWatchWrite, false, 0, 0), engine::UnitResult::kErrParam);
    EXPECT_EQ(engine::UnitWatchSet(1, 0x2000, 0, engine::kWatchWrite, false, 0, 0), engine::UnitResult::kErrParam);
    EXPECT_EQ(engine::UnitWatchSet(1, 0x2000, 4, 4, false, 0, 0), engine::UnitResult::kErrParam);
    // Four bytes from 0xFFFFFFFE would run past the top of the 32-bit address space.
    EXPECT_EQ(engine::UnitWatchSet(1, 0xFFFFFFFE, 4, engine::kWatchRead, false, 0, 0), engine::UnitResult::kErrParam);
    EXPECT_EQ(engine::UnitBreakSet(0x2001), engine::UnitResult::kErrParam);
    EXPECT_EQ(engine::UnitClear(-1), engine::UnitResult::kErrParam);
    EXPECT_TRUE(RecordPort::Accesses().empty());
}

}  // namespace
}  // namespace engineunit
