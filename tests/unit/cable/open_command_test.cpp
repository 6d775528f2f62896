// Command 19 as the dispatcher runs it: the port name, the configuration
// value and the session state.
#include <string>

#include "arm7jtag/arm7jtag.h"
#include "open_fixture.h"
#include "engine/state.h"
#include "host/commands.h"
#include "host/records.h"

namespace cabletest {
namespace {

struct OpenRecord {
    std::uint8_t bytes[JTAG_IN_MAX_SIZE] = {};
    std::uint8_t result[JTAG_OUT_SIZE] = {};

    OpenRecord(std::int32_t kind, std::int32_t config, const std::string& name) {
        FillOpenRecord(bytes, kind, config, name);
    }
    std::int32_t Run() {
        host::CommandRecord in(bytes);
        host::ResultRecord out(result);
        return host::HandleOpen(in, out);
    }
};

class OpenCommandTest : public OpenTest {};

struct NameCase {
    const char* name;
    std::string portName;
    int result;
    int selected;
    std::uint16_t probed;  // 0: no port touched
};

class PortNameTest : public OpenCommandTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(PortNameTest, NamesSelectTheirPortWhateverTheirCase) {
    const NameCase& c = GetParam();
    for (std::uint16_t data : {0x378, 0x3BC, 0x278}) RecordPort::EchoWrites(data);

    EXPECT_EQ(OpenRecord(1, 0x42, c.portName).Run(), c.result);

    EXPECT_EQ(cable::g_lptIndex, c.selected);
    if (c.probed == 0) {
        EXPECT_EQ(RecordPort::PortAccessCount(), 0);
        EXPECT_EQ(engine::g_sessionState, engine::SESSION_NONE);
        EXPECT_EQ(cable::g_transport, -1);
    } else {
        EXPECT_EQ(RecordPort::PortAccesses().front(), W(c.probed, 0x55));
        EXPECT_EQ(RecordPort::PortAccesses().back(), W(c.probed, 0x42 | 0x80));
        EXPECT_EQ(engine::g_sessionState, engine::SESSION_SYSDOWN);
        EXPECT_EQ(cable::g_transport, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, PortNameTest,
                         ::testing::Values(NameCase{"Lpt1", "lpt1", 0, 0, 0x378},
                                           NameCase{"Lpt2Capitals", "LPT2", 0, 1, 0x3BC},
                                           NameCase{"Lpt3Mixed", "lPt3", 0, 2, 0x278},
                                           NameCase{"Lpt4", "lpt4", -1, -1, 0}, NameCase{"Lpt0", "lpt0", -1, -1, 0},
                                           NameCase{"Prefix", "lpt", -1, -1, 0}, NameCase{"Longer", "lpt1x", -1, -1, 0},
                                           NameCase{"Com1", "com1", -1, -1, 0}, NameCase{"Empty", "", -1, -1, 0},
                                           NameCase{"SlotFullNoTerminator", std::string(64, 'l'), -1, -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenCommandTest, NoAdapterAnswersMinus13AndKeepsTheSessionState) {
    EXPECT_EQ(OpenRecord(1, 0, "lpt1").Run(), -13);
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_NONE);
    EXPECT_EQ(cable::g_transport, -1);
}

TEST_F(OpenCommandTest, SimulatorKindIsRefusedWithMinus2AndChangesNothing) {
    RecordPort::EchoWrites(0x378);
    EXPECT_EQ(OpenRecord(4, 0x42, "lpt1").Run(), -2);
    EXPECT_TRUE(RecordPort::Accesses().empty());
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_NONE);
    EXPECT_EQ(cable::g_lptIndex, -1);
}

}  // namespace
}  // namespace cabletest
