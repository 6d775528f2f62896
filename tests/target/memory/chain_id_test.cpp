// The attach's identification check on a chain: every device's IDCODE is
// read, and the one that does not match what lpt.ini expects is named.
#include "cable/chain.h"
#include "sim_session.h"

namespace memtest {
namespace {

TEST(ChainIdentification, NamesTheDeviceWhoseIdcodeDiffers) {
    sim::ChainLayout chain = ChainInForce();
    if (chain.Alone()) GTEST_SKIP() << "the ARM is alone on this board's chain";
    // The board's other device answers another IDCODE than lpt.ini expects.
    auto& other = chain.tdo_side.empty() ? chain.tdi_side.front() : chain.tdo_side.front();
    const std::uint32_t expected = other.idcode;
    other.idcode ^= 0x00100000;
    ResetLibrary();
    platform::simbind::BindingConfig binding;
    binding.target.chain = chain;
    platform::simbind::RecreateSimTarget(binding);
    ASSERT_EQ(engine::OpenSession(cable::kInterfaceLpt, 0, 0), 0);
    EXPECT_EQ(engine::TargetAttach(), engine::kErrNoTarget);
    const cable::ChainMismatch& m = cable::LastChainMismatch();
    ASSERT_TRUE(m.set);
    EXPECT_EQ(m.index, chain.tdo_side.empty() ? 1 : 0) << "counted from TDO";
    EXPECT_TRUE(m.answered);
    EXPECT_EQ(m.found, other.idcode);
    EXPECT_EQ(m.wanted, expected);
    // With the IDCODE the board has, the same attach succeeds.
    ASSERT_NO_FATAL_FAILURE(StartSession());
    EXPECT_FALSE(cable::LastChainMismatch().set);
}

}  // namespace
}  // namespace memtest
