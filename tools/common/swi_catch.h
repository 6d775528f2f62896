// Catching the program's SWIs for semihosting, on the target.
//
// Every SWI enters supervisor mode at the SWI vector, 0x08, in ARM state,
// with the caller's CPSR in SPSR_svc and the address after the SWI in
// r14_svc. Where the vectors are in RAM a software breakpoint (the pattern
// word) sits on the vector; where they are read-only the hardware
// breakpoint unit takes it. At a stop there the caller's instruction tells
// what it was: SWI 0x123456 in ARM code and SWI 0xAB in Thumb code are
// semihosting calls, which the host performs and returns from as the
// handler would (r0 the result, then back to the caller in its mode and
// state); every other SWI goes on into the program's own handler.
//
// The library resumes a core in the state it stopped in, and the vector
// stop is in ARM state. An ARM caller gets its CPSR and PC written back
// directly; a Thumb caller is returned to by the core itself, running
// MOVS pc, lr (which restores the CPSR from SPSR_svc, T bit included) from
// a word of RAM, with the hardware unit on the return address, after which
// the word is put back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tools/common/jtag_client.h"
#include "tools/common/saved_words.h"
#include "tools/common/semihost_io.h"
#include "tools/common/semihosting.h"
#include "tools/common/target_words.h"

namespace tools {

constexpr std::uint32_t kSwiVector = 0x08;

// Target memory through the library, for the semihosting calls.
class ClientMemory : public SemihostMemory {
public:
    explicit ClientMemory(JtagClient& client) : client_(client) {}
    // Whose patterns a read shows the saved bytes of.
    void add_saved_words(const SavedWords* source) { saved_.push_back(source); }
    bool Read(std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>* bytes) override;
    bool Write(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length) override;
    bool big_endian() const override { return client_.big_endian(); }

private:
    JtagClient& client_;
    std::vector<const SavedWords*> saved_;
};

class SwiCatch : public SavedWords {
public:
    // userHardwareBreak tells where the tool's user has the hardware
    // breakpoint (the catch borrows the unit and gives it back).
    SwiCatch(JtagClient& client, const TargetRanges& ranges,
             std::function<std::optional<std::uint32_t>()> userHardwareBreak);

    // Puts the catch on the vector (the core halted); again after a download
    // that wrote over it. Refused when the vector is read-only and the user
    // holds the hardware unit.
    Status Arm();
    // Puts the vector back as it was (the core halted).
    Status Disarm();
    bool armed() const { return armed_; }
    // The vector is read-only and the hardware unit serves the catch.
    bool holds_hardware_unit() const { return armed_ && readOnly_; }
    // The vector's own instruction under the pattern.
    void ForEachSpan(const std::function<void(const SavedSpan&)>& each) const override;

    struct Stop {
        enum class Kind { Other, Semihosting, ProgramSwi } kind = Kind::Other;
        std::uint32_t op = 0, param = 0;  // r0, r1 of a semihosting call
        std::uint32_t spsr = 0, lr = 0;
        bool thumb = false;  // the caller's state
    };
    // What a stop was (the session halted after it).
    Status Classify(Stop* stop);

    // Puts r0 and returns the caller to after its SWI; then the core runs
    // again, or with resume false stays halted there.
    Status Return(const Stop& stop, std::uint32_t r0, bool resume);
    // Lets the program's own SWI handler take the SWI: the core runs on, or
    // with resume false stays halted at the handler's first instruction.
    Status Forward(const Stop& stop, bool resume);

    // The whole stop, for the tools' run loops: *served false when the stop
    // was not the catch's; *exited set when the program ended (the core stays
    // halted at the vector).
    Status Serve(Semihost& semihost, bool resume, bool* served, std::optional<int>* exited);

private:
    // Runs the core to `address` with the hardware unit and halts it there,
    // then gives the unit back.
    Status RunTo(std::uint32_t address);
    Status RestoreHardwareUnit();
    Status WriteWord(std::uint32_t address, std::uint32_t word) { return words_.WriteWord(address, word); }
    Status ReadWord(std::uint32_t address, std::uint32_t* word) { return words_.Word(address, word); }

    JtagClient& client_;
    TargetWords words_;
    const TargetRanges& ranges_;
    std::function<std::optional<std::uint32_t>()> userHardwareBreak_;
    bool armed_ = false;
    bool readOnly_ = false;
    std::uint32_t saved_ = 0;  // the vector's own instruction (RAM vectors)
};

}  // namespace tools
