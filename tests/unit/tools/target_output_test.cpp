// The comms channel's two framings, decoded from the words a target sends
// (in any pieces), and GDB File-I/O requests and answers as the bridge
// writes and reads them.
#include <gtest/gtest.h>

#include "tools/arm7jtag-gdbserver/gdb_fileio.h"
#include "tools/common/dcc_console.h"

namespace {

using tools::DccFraming;

std::string Decode(DccFraming framing, const std::vector<std::uint32_t>& words, std::string* errors = nullptr) {
    auto d = tools::MakeDccDecoder(framing);
    std::string text, err;
    for (std::uint32_t w : words) d->Feed(w, &text, &err);
    if (errors != nullptr) *errors = err;
    return text;
}

// "hell", "o" packed four to a word, lowest byte first.
constexpr std::uint32_t kHell = 'h' | 'e' << 8 | 'l' << 16 | static_cast<std::uint32_t>('l') << 24;

TEST(DccFraming, RawTakesTheLowByteOfEachWord) { EXPECT_EQ(Decode(DccFraming::Raw, {'o', 0xFFFFFF6B, 0x10A}), "ok\n"); }

TEST(DccFraming, DebugMessagesAsOpenOcdPrintsThem) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> words;
        const char* text;
    };
    const Case cases[] = {
        {"text", {0x00050001, kHell, 'o'}, "hello\n"},
        {"text of four", {0x00040001, kHell}, "hell\n"},
        {"empty text", {0x00000001, 0x00410002}, "\nA"},
        {"characters", {0x00410002, 0x00420002}, "AB"},
        {"trace point", {0x12345600, 0x00430002}, "C"},
        {"bytes", {0x00030101, 0x00030201}, "01 02 03 \n"},
        {"halfwords", {0x00030201, 0x0002BEEF, 0x00000003}, "beef 0002 0003 \n"},
        {"words, nine on two lines",
         {0x00090401, 1, 2, 3, 4, 5, 6, 7, 8, 0xDEADBEEF},
         "00000001 00000002 00000003 00000004 00000005 00000006 00000007 00000008 \ndeadbeef \n"},
        {"odd item size: words taken, nothing shown", {0x00020301, 0x11111111, 0x22222222, 0x00440002}, "D"},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(DccFraming::DebugMsgs, c.words), c.text) << c.name;
}

TEST(DccFraming, AMessageSplitAcrossReadsIsWhole) {
    auto d = tools::MakeDccDecoder(DccFraming::DebugMsgs);
    std::string text, err;
    d->Feed(0x00050001, &text, &err);
    d->Feed(kHell, &text, &err);
    EXPECT_EQ(text, "");
    d->Feed('o', &text, &err);
    EXPECT_EQ(text, "hello\n");
}

TEST(DccFraming, AnUnknownRequestIsReportedAndSkipped) {
    std::string errors;
    EXPECT_EQ(Decode(DccFraming::DebugMsgs, {0x00000007, 0x00410002}, &errors), "A");
    EXPECT_EQ(errors, "unknown target request 0x07\n");
}

TEST(DccFraming, NamesParse) {
    DccFraming f = DccFraming::Raw;
    EXPECT_TRUE(tools::ParseDccFraming("debugmsgs", &f));
    EXPECT_EQ(f, DccFraming::DebugMsgs);
    EXPECT_TRUE(tools::ParseDccFraming("raw", &f));
    EXPECT_EQ(f, DccFraming::Raw);
    EXPECT_FALSE(tools::ParseDccFraming("RAW", &f));
}

TEST(GdbFileIo, AnswersParse) {
    struct Case {
        const char* body;
        bool ok;
        std::int64_t result;
        int error;
        bool interrupted;
    };
    const Case cases[] = {
        // clang-format off
        {"0", true, 0, 0, false},        {"1c", true, 0x1c, 0, false},  {"-1,2", true, -1, 2, false},
        {"-1,4,C", true, -1, 4, true},   {"3;attach", true, 3, 0, false}, {"", false, 0, 0, false},
        {"zz", false, 0, 0, false},      {"1,2,D", false, 0, 0, false},  {"1,2,C,4", false, 0, 0, false},
        // clang-format on
    };
    for (const Case& c : cases) {
        gdb::FileIoReply r;
        EXPECT_EQ(gdb::ParseFileIoReply(c.body, &r), c.ok) << c.body;
        if (!c.ok) continue;
        EXPECT_EQ(r.result, c.result) << c.body;
        EXPECT_EQ(r.error, c.error) << c.body;
        EXPECT_EQ(r.interrupted, c.interrupted) << c.body;
    }
}

TEST(GdbFileIo, RequestsCarryTheProgramsBuffersAndFlags) {
    std::vector<std::string> sent;
    std::vector<std::string> answers = {"3", "c", "-1,2", "0", "40", "0", "2,0,C"};
    std::size_t next = 0;
    gdb::GdbFileIo io([&](const std::string& request, gdb::FileIoReply* reply) {
        sent.push_back(request);
        return gdb::ParseFileIoReply(answers[next++], reply);
    });
    EXPECT_EQ(io.Open({"a.txt", 0x2000, 6}, 4).value, 3);  // "w": write, create, truncate
    EXPECT_EQ(io.Write(1, 0x2100, 12).value, 12);
    tools::IoResult failed = io.Open({"b", 0x2200, 2}, 11);  // "a+b": read/write, create, append
    EXPECT_EQ(failed.value, -1);
    EXPECT_EQ(failed.error, 2);
    EXPECT_EQ(io.Length(3).value, 0x40);  // seek to the end and back
    EXPECT_EQ(io.Read(0, 0x3000, 2).value, 2);
    EXPECT_TRUE(io.TakeInterrupt());
    EXPECT_FALSE(io.TakeInterrupt());
    EXPECT_EQ(sent, (std::vector<std::string>{"Fopen,2000/6,601,1a4", "Fwrite,1,2100,c", "Fopen,2200/2,20a,1a4",
                                              "Flseek,3,0,1", "Flseek,3,0,2", "Flseek,3,0,0", "Fread,0,3000,2"}));
}

}  // namespace
