// The tools' typed host API: a thin C++ layer over the C client for hosts
// (arm7jtag/client.h), which fills the command records, sends them through
// Dll_Jtag_Entry and follows background jobs.
//
// A failed command returns the library's own message text; when the library
// gives none the text names the command and its status. Memory transfers of
// JTAG_BACKGROUND_BYTES and more, and every download, run in the library's
// background worker: the observer sees the job begin, its progress and its
// end, and may ask for it to be stopped.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "arm7jtag/arm7jtag.h"
#include "arm7jtag/client.h"
#include "tools/common/library.h"
#include "tools/common/status.h"

namespace tools {

struct TargetStatus {
    std::uint32_t word = 0;
    bool dbgack() const { return (word & JTAG_STATUS_DBGACK) != 0; }
    bool thumb() const { return (word & JTAG_STATUS_THUMB) != 0; }
    std::int32_t session() const { return static_cast<std::int32_t>(word >> JTAG_STATUS_SESSION_SHIFT); }
    bool halted() const { return session() == JTAG_SESSION_ATTACHED || session() == JTAG_SESSION_STOPPED; }
};

const char* SessionName(std::int32_t session);

// Watches a background job: gets the progress in percent and is asked
// whether the user wants it stopped.
class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    virtual void Begin(const std::string& what) { (void)what; }
    virtual void Progress(int percent) { (void)percent; }
    virtual void End(bool ok) { (void)ok; }
    virtual bool BreakRequested() { return false; }
};

// A command record for the commands the C client has no call for.
class CommandRecord {
public:
    CommandRecord(std::int32_t kind, std::int32_t code);
    void Set32(std::size_t offset, std::uint32_t value);
    void SetPointer(std::size_t offset, const void* p);
    void* data() { return bytes_.data(); }
    std::int32_t code() const;

private:
    std::array<std::uint8_t, JTAG_IN_MAX_SIZE> bytes_{};
};

struct Reply {
    std::int32_t code = 0;  // the command sent
    std::int32_t echo = 0;
    std::int32_t status = 1;
    std::int32_t length = 0;
    std::array<std::uint8_t, JTAG_OUT_AREA_SIZE> area{};

    // The text result, bounded by the area.
    std::string Text() const;
    // The n-th little-endian word of a binary result (0 past the area).
    std::uint32_t Word(std::size_t n) const;
};

class JtagClient {
public:
    explicit JtagClient(const Exports& exports, std::int32_t kind = JTAG_KIND_LPT);

    // Sends a command the calls below do not cover; the reply is the
    // caller's to judge.
    Reply Send(CommandRecord& record);

    Status Name(std::string* name);
    Status Version(std::string* version);
    Status Open(const std::string& port, std::uint32_t config);
    Status Attach(bool bigEndian);
    // The library's read protocol for the session (command 99): the fast one
    // or the described one. A library without the command keeps its own.
    Status SetReadProtocol(bool fast);
    Status SysDown();
    Status Run();
    Status Stop();
    Status Reset();

    Status SetHardwareBreak(std::uint32_t address);
    Status ClearHardwareBreak();
    // *replaced receives the 4 bytes the breakpoint replaced (little-endian),
    // which ClearSoftwareBreak puts back.
    Status SetSoftwareBreak(std::uint32_t address, std::uint32_t* replaced);
    Status ClearSoftwareBreak(std::uint32_t address, std::uint32_t replaced);

    Status SetRegister(const std::string& name, std::uint32_t value);
    Status ReadBank(const std::string& keyword, std::vector<std::uint32_t>* words);
    Status ReadRegisters(const std::vector<std::string>& names, std::vector<std::uint32_t>* words);
    Status ReadIce(std::array<std::uint32_t, JTAG_ICE_DUMP_WORDS>* words);

    // Plain memory commands; the library moves whole words (see target_memory.h
    // for any address and length).
    Status ReadMemory(std::uint32_t address, void* destination, std::uint32_t length);
    Status WriteMemory(std::uint32_t address, const void* source, std::uint32_t length, bool verify);
    Status Download(std::uint32_t load, std::uint32_t entry, const void* image, std::uint32_t length, bool verify);

    // What the target has sent on the comms channel, up to
    // JTAG_DCC_MAX_WORDS words; none when it has sent nothing.
    Status DccRead(std::vector<std::uint32_t>* words);

    Status AddRegion(std::uint64_t start, std::uint64_t length, std::int32_t property);  // JTAG_REGION_*
    Status ListRegions(std::string* listing);

    TargetStatus GetStatus();
    int CableLines();

    void set_observer(TransferObserver* observer) { observer_ = observer; }
    TransferObserver* observer() const { return observer_; }
    bool big_endian() const { return bigEndian_; }
    // The byte order a halt in place (unit_client.h) attached with.
    void set_big_endian(bool bigEndian) { bigEndian_ = bigEndian; }

private:
    // The C client's result as a status with its message.
    Status Result(int result);
    // A transfer of `background` size or a download: the observer follows it.
    Status Transfer(bool background, const char* what, const std::function<int()>& call);

    arm7jtag_client c_{};
    TransferObserver* observer_ = nullptr;
    bool bigEndian_ = false;
};

}  // namespace tools
