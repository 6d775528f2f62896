// The remote-bitbang request stream on a simulated target, without sockets.
#include <gtest/gtest.h>

#include <string>

#include "sim/target/target.h"
#include "tools/arm7sim-bitbang/bitbang_session.h"

namespace {

// One TCK period as a client writes it: TCK low with TMS/TDI, read, TCK high.
std::string Clock(bool tms, bool tdi, bool read) {
    // The request digit is '0' plus 4 for TCK, 2 for TMS and 1 for TDI. With tms true and tdi
    // false the pair is '2' then '6'.
    const char low = static_cast<char>('0' + 2 * tms + tdi);
    const char high = static_cast<char>('0' + 4 + 2 * tms + tdi);
    // The read sits between the two writes, so TDO is sampled before the rising edge shifts the
    // next bit into place.
    return read ? std::string{low, 'R', high} : std::string{low, high};
}

std::string ReadIdcodeRequests() {
    std::string s;
    for (int i = 0; i < 5; ++i) s += Clock(true, false, false);  // Test-Logic-Reset
    s += Clock(false, false, false);                             // Run-Test/Idle
    s += Clock(true, false, false);                              // Select-DR-Scan
    s += Clock(false, false, false);                             // Capture-DR
    s += Clock(false, false, false);                             // Shift-DR
    // The 32nd bit goes in with TMS high, which shifts it and leaves for Exit1-DR on the same
    // edge.
    for (int i = 0; i < 32; ++i) s += Clock(i == 31, false, true);
    s += Clock(true, false, false);  // Update-DR
    // TCK is brought low once more so that Update-DR gets its falling edge.
    s += "0";
    return s;
}

std::uint32_t FromReplies(const std::string& replies) {
    std::uint32_t v = 0;
    // Reply i is bit i, since the register shifts out bit 0 first. The limit of 32 keeps the shift
    // within the word.
    for (std::size_t i = 0; i < replies.size() && i < 32; ++i) {
        if (replies[i] == '1') v |= 1u << i;
    }
    return v;
}

TEST(BitbangSession, ReadsTheIdcodeAndAnswersEveryReadInOrder) {
    sim::Target target;
    bitbang::Session session(target);
    std::string replies;
    const std::string req = ReadIdcodeRequests();
    EXPECT_TRUE(session.Feed(req.data(), req.size(), replies));
    ASSERT_EQ(replies.size(), 32u);
    EXPECT_EQ(FromReplies(replies), 0x3F0F0F0Fu);
}

TEST(BitbangSession, QuitStopsHandlingTheRest) {
    sim::Target target;
    bitbang::Session session(target);
    std::string replies;
    // The first read is answered, Q ends the session, and the second read gets no reply: one
    // character in all.
    const std::string req = "RQR";
    EXPECT_FALSE(session.Feed(req.data(), req.size(), replies));
    EXPECT_EQ(replies.size(), 1u);
}

TEST(BitbangSession, ResetLinesAndLedRequests) {
    sim::Target target;
    bitbang::Session session(target);
    std::string replies;
    // walk the TAP to Shift-DR, then assert TRST: back in Test-Logic-Reset
    const std::string walk = Clock(false, false, false) + Clock(true, false, false) + Clock(false, false, false) +
                             Clock(false, false, false);
    session.Feed(walk.data(), walk.size(), replies);
    ASSERT_EQ(target.JtagTap().State(), sim::TapState::ShiftDr);
    // The clock with TMS low would move a released TAP on to Run-Test/Idle, so still being in
    // Test-Logic-Reset shows that the line held it.
    const std::string trst = "Bt" + Clock(false, false, false) + "rb";
    session.Feed(trst.data(), trst.size(), replies);
    EXPECT_EQ(target.JtagTap().State(), sim::TapState::TestLogicReset);  // held while TRST was low
    // SRST holds the core: it makes no progress while asserted
    const std::string srst = "s";
    session.Feed(srst.data(), srst.size(), replies);
    // The count is taken after SRST is asserted, so the next clocks are measured against a core
    // already held.
    const std::uint64_t cycles = target.Core().Cycles();
    const std::string idle = Clock(false, false, false) + Clock(false, false, false);
    session.Feed(idle.data(), idle.size(), replies);
    EXPECT_EQ(target.Core().Cycles(), cycles);
    session.Feed("r", 1, replies);
    session.Feed(idle.data(), idle.size(), replies);
    EXPECT_GT(target.Core().Cycles(), cycles);
    // None of these streams held an R, so the LED and reset requests must have added no replies.
    EXPECT_TRUE(replies.empty());
}

}  // namespace
