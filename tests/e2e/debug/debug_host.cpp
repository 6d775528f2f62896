/*
 * Drives a simulated target through the debug library's command interface for the tests. A test
 * loads a program's .bin and .elf, connects with the matching byte order, downloads the image, and
 * then runs, stops and inspects the core. Requests are built with Command, and the replies are
 * checked here with gtest expectations, so a failure shows up in the calling test. Connect has to
 * come before the helpers that send commands, and RunToEnd expects a program that is already
 * downloaded.
 */
#include "debug_host.h"

namespace e2e {

namespace {

// A breakpoint is hit within a few thousand core cycles in these programs;
// every status poll lets the core run for about a hundred.
constexpr int kMaxHaltPolls = 100000;
// Asks for registers by the names put in the request; ReadBank puts JTAG_READ_REGS_BANK in the
// same field to ask for a whole bank.
constexpr std::int32_t kListSelector = 0;
constexpr std::int32_t kClearSoftwareKind = 0;
constexpr std::int32_t kVerify = 1;

std::string FirmwarePath(const std::string& name, const char* suffix) {
    return std::string(A7_FIRMWARE_DIR) + "/" + name + suffix;
}

}  // namespace

// Gives the symbol's value with the Thumb marker still in it. In ARM ELF files a Thumb function at
// 0x8000 has the value 0x8001, so Addr masks the marker off and IsThumb tests it. A missing symbol
// fails the test and yields 0.
std::uint32_t Firmware::RawSymbol(const std::string& symbol) const {
    const auto value = elf.Symbol(symbol);
    EXPECT_TRUE(value.has_value()) << name << " has no symbol " << symbol;
    return value.value_or(0);
}

std::uint32_t Firmware::Addr(const std::string& symbol) const { return RawSymbol(symbol) & ~kThumbSymbolBit; }

bool Firmware::IsThumb(const std::string& symbol) const { return (RawSymbol(symbol) & kThumbSymbolBit) != 0; }

Firmware LoadFirmware(const std::string& name) {
    Firmware fw;
    fw.name = name;
    const auto bin = sim::ReadFileBytes(FirmwarePath(name, ".bin"));
    const auto elf = sim::ReadFileBytes(FirmwarePath(name, ".elf"));
    EXPECT_TRUE(bin.has_value() && elf.has_value()) << "firmware " << name << " not built";
    // The expectation above does not stop the function, so this return protects the dereferences
    // below. The caller then gets an empty image, which DownloadVerified refuses.
    if (!bin || !elf) return fw;
    fw.image = *bin;
    EXPECT_EQ(sim::ParseElf(*elf, fw.elf), sim::ImageError::None) << name;
    return fw;
}

void Connect(const Firmware& fw, bool irqDevice) {
    sim::TargetConfig config;
    config.irq_device = irqDevice;
    // The byte order comes from the ELF file, so the session agrees with how the program was
    // built.
    ASSERT_NO_FATAL_FAILURE(jobs::OpenAndAttach(config, fw.elf.bigEndian));
}

// Starts the download as a job, waits for it to finish, and then compares the whole image with
// target memory from address 0. The last check requires the pc to be at the ELF entry, so a
// following run starts the program there.
void DownloadVerified(const Firmware& fw) {
    ASSERT_FALSE(fw.image.empty());
    const std::uint32_t entry = fw.elf.entry;
    jtagClearLastError();
    const Result r = jobs::Download(0, entry, fw.image.data(), static_cast<std::int32_t>(fw.image.size()), kVerify);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.echo, JTAG_CMD_DOWNLOAD);
    ASSERT_EQ(jobs::WaitForJob(), JTAG_JOB_OK) << fw.name;
    ASSERT_EQ(Peek(0, fw.image.size()), fw.image) << "the image is in target memory";
    ASSERT_EQ(getDbgStatus(0) >> JTAG_STATUS_SESSION_SHIFT, 0x400);
    ASSERT_EQ(Pc(), entry);
}

void Prepare(const Firmware& fw, bool irqDevice) {
    // A fatal assertion only leaves the function it is in; this wrapper makes Prepare return too,
    // so nothing is downloaded after a failed connect.
    ASSERT_NO_FATAL_FAILURE(Connect(fw, irqDevice));
    ASSERT_NO_FATAL_FAILURE(DownloadVerified(fw));
}

// Returns whether DBGACK was seen before the polls ran out. The bound counts polls, not time,
// because polling is what lets the core advance.
bool RunToHalt() {
    EXPECT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);
    bool halted = false;
    for (int k = 0; k < kMaxHaltPolls && !halted; ++k) halted = (getDbgStatus(0) & JTAG_STATUS_DBGACK) != 0;
    // Stop is sent in both cases, so the core is also stopped when no breakpoint was hit.
    EXPECT_EQ(Command(JTAG_CMD_STOP).Send().status, 0);
    return halted;
}

// The counterpart of RunToHalt: here DBGACK must stay clear at every poll, and the first halt
// fails the test.
void RunFor(int polls) {
    ASSERT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);
    for (int k = 0; k < polls; ++k) ASSERT_EQ(getDbgStatus(0) & JTAG_STATUS_DBGACK, 0) << "the program ran on";
    const Result r = Command(JTAG_CMD_STOP).Send();
    ASSERT_EQ(r.status, 0);
}

// Puts each name in its own fixed-size slot and expects one four-byte word per name, in the order
// asked. A refused request fails the test and returns an empty vector.
std::vector<std::uint32_t> ReadRegs(const std::vector<std::string>& names) {
    Command c(JTAG_CMD_READ_REGS);
    c.Put(JTAG_READ_REGS_SELECTOR, kListSelector).Put(JTAG_READ_REGS_COUNT, static_cast<std::uint32_t>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
        c.PutText(JTAG_READ_REGS_NAMES + JTAG_REGNAME_SLOT * i, names[i].c_str());
    const Result r = c.Send();
    EXPECT_EQ(r.status, 0) << r.Text();
    EXPECT_EQ(r.length, static_cast<std::int32_t>(4 * names.size()));
    std::vector<std::uint32_t> words;
    for (std::size_t i = 0; i < names.size() && r.status == 0; ++i) words.push_back(AreaWord(r, i));
    return words;
}

// The caller does not say how many registers the bank has; the reply's length decides, so 28 bytes
// would give 7 words.
std::vector<std::uint32_t> ReadBank(const char* keyword) {
    const Result r = Command(JTAG_CMD_READ_REGS)
                         .Put(JTAG_READ_REGS_SELECTOR, JTAG_READ_REGS_BANK)
                         .PutText(JTAG_READ_REGS_KEYWORD, keyword)
                         .Send();
    EXPECT_EQ(r.status, 0) << r.Text();
    EXPECT_EQ(r.echo, JTAG_CMD_READ_REGS);
    std::vector<std::uint32_t> words;
    for (std::int32_t i = 0; r.status == 0 && i < r.length / 4; ++i) words.push_back(AreaWord(r, i));
    return words;
}

std::uint32_t Pc() {
    const std::vector<std::uint32_t> pc = ReadRegs({"pc"});
    // ReadRegs returns nothing on failure, and indexing an empty vector would be undefined, hence
    // the 0.
    return pc.empty() ? 0 : pc[0];
}

void SetHardware(std::uint32_t address) {
    const Result r = Command(JTAG_CMD_HW_BREAK).Put(JTAG_BREAK_ADDRESS, address).Send();
    EXPECT_EQ(r.status, 0) << r.Text();
    EXPECT_EQ(r.echo, JTAG_CMD_HW_BREAK);
}

void ClearHardware() {
    // The request carries only the kind and no address, unlike the one in ClearSoftware.
    EXPECT_EQ(Command(JTAG_CMD_CLEAR_BREAK).Put(JTAG_CLEAR_KIND, JTAG_CLEAR_HARDWARE).Send().status, 0);
}

// Returns the word carried in the reply. Keep it, because ClearSoftware needs it as replaced for
// the same address.
std::uint32_t SetSoftware(std::uint32_t address) {
    const Result r = Command(JTAG_CMD_SW_BREAK).Put(JTAG_BREAK_ADDRESS, address).Send();
    EXPECT_EQ(r.status, 0) << r.Text();
    EXPECT_EQ(r.length, 4);
    return AreaWord(r, 0);
}

void ClearSoftware(std::uint32_t address, std::uint32_t replaced) {
    const Result r = Command(JTAG_CMD_CLEAR_BREAK)
                         .Put(JTAG_CLEAR_KIND, kClearSoftwareKind)
                         .Put(JTAG_CLEAR_ADDRESS, address)
                         .Put(JTAG_CLEAR_WORD, replaced)
                         .Send();
    EXPECT_EQ(r.status, 0) << r.Text();
}

std::vector<std::uint32_t> ReadWords(std::uint32_t address, std::uint32_t count) {
    std::vector<std::uint8_t> bytes(4 * count, 0);
    const Result r = jobs::ReadMem(address, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(r.status, 0) << r.Text();
    // Host bytes come in target address order: a big-endian target's word
    // has its most significant byte first.
    const bool big = Board().Config().big_endian;
    // For the bytes 12 34 56 78 a big-endian target gives 0x12345678 and a little-endian one
    // 0x78563412. The words start at zero because the bytes are ORed in.
    std::vector<std::uint32_t> words(count, 0);
    for (std::uint32_t i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k) words[i] |= std::uint32_t{bytes[4 * i + k]} << (8 * (big ? 3 - k : k));
    return words;
}

// Start and length take eight bytes each in the entry, so the upper four are set to zero. The
// reply is returned unchecked, leaving the caller to judge its status.
Result AddRegion(std::uint32_t start, std::uint32_t length, Access access) {
    Command c(JTAG_CMD_ADD_REGION);
    constexpr std::size_t kEntry = JTAG_ADD_REGION_ENTRY;
    c.Put(kEntry + JTAG_REGION_START, start).Put(kEntry + JTAG_REGION_START + 4, 0);
    c.Put(kEntry + JTAG_REGION_LENGTH, length).Put(kEntry + JTAG_REGION_LENGTH + 4, 0);
    c.Put(kEntry + JTAG_REGION_PROPERTY, static_cast<std::uint32_t>(access));
    return c.Send();
}

// Reply words are assembled lowest byte first whatever the target's byte order, unlike in
// ReadWords. Index 2 reads area bytes 8 to 11; the caller must keep the index within the reply.
std::uint32_t AreaWord(const Result& r, std::size_t index) {
    std::uint32_t w = 0;
    for (int k = 0; k < 4; ++k) w |= std::uint32_t{r.area[4 * index + k]} << (8 * k);
    return w;
}

// The reverse of AreaWord's assembly: 0x12345678 becomes 78 56 34 12.
std::vector<std::uint8_t> WordBytes(std::uint32_t word) {
    return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
}

// Runs the downloaded program to its end marker and returns the first words of its result block.
// The breakpoint must be set before the run and is cleared afterwards, so it does not catch a
// later one. A nonzero word at kFaultAddr fails the test, but the results are still returned.
std::vector<std::uint32_t> RunToEnd(std::uint32_t words) {
    SetHardware(fw::kDoneAddr);
    EXPECT_TRUE(RunToHalt()) << "the program reached its end marker";
    EXPECT_EQ(Pc(), fw::kDoneAddr);
    ClearHardware();
    EXPECT_EQ(ReadWords(fw::kFaultAddr, 1), std::vector<std::uint32_t>{0}) << "no unexpected exception";
    return ReadWords(fw::kResultAddr, words);
}

}  // namespace e2e
