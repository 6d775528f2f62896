// The breakpoints a tool has set, and what it takes to remove each: the one
// book of the command line and of the GDB bridge.
//
// A software breakpoint is either the library's own (its breakpoint
// command, which hands back the word it replaced) or the 0xBEBE pattern the
// tool writes over exactly one instruction (pattern_break.h), for code of the
// other instruction set than the core is halted in. Which form to use is the
// caller's choice; the book remembers it with the bytes to put back.
//
// The ARM7TDMI has one hardware breakpoint (watchpoint unit 0). The book
// holds at most one: a second one at another address is refused, since the
// library would silently move the first, which the user or GDB still
// believes is set.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "tools/common/jtag_client.h"
#include "tools/common/saved_words.h"

namespace tools {

enum class BreakForm {
    Library,       // the library's breakpoint command, in the core's current state
    ArmPattern,    // the pattern over 4 bytes of ARM code
    ThumbPattern,  // the pattern over 2 bytes of Thumb code
};

class BreakpointBook : public SavedWords {
public:
    explicit BreakpointBook(JtagClient& client) : client_(client) {}

    bool HasSoftware(std::uint32_t address) const { return software_.count(address) != 0; }
    bool HasAnySoftware() const { return !software_.empty(); }
    // Sets a software breakpoint. *replaced (when given) receives the word
    // the library's form replaced. Setting one where one is set changes
    // nothing.
    Status SetSoftware(std::uint32_t address, BreakForm form, std::uint32_t* replaced = nullptr);
    // Puts back what the breakpoint at address replaced; the breakpoint stays
    // in the book when that fails. No breakpoint there: nothing to do.
    Status ClearSoftware(std::uint32_t address);
    // Removes every software breakpoint from target and book; the first
    // failure is reported, the others are still tried.
    Status ClearAllSoftware();

    // The one hardware breakpoint; again at the same address is no error.
    Status SetHardware(std::uint32_t address);
    Status ClearHardware();
    std::optional<std::uint32_t> Hardware() const { return hardware_; }
    // Puts the book's hardware breakpoint back into the unit (or clears the
    // unit) after the unit served something else (a single step).
    Status RestoreHardware();
    // The target was released, which turns the unit off.
    void ForgetHardware() { hardware_.reset(); }

    // A breakpoint of either kind stops the core at pc.
    bool IsBreakpoint(std::uint32_t pc) const { return HasSoftware(pc) || hardware_ == pc; }

    // The instructions under the software breakpoints.
    void ForEachSpan(const std::function<void(const SavedSpan&)>& each) const override;

private:
    struct SoftwareBreak {
        BreakForm form = BreakForm::Library;
        std::uint32_t replaced = 0;       // library form: the word it replaced
        bool thumb = false;               // library form: set in Thumb state (the halfword)
        std::vector<std::uint8_t> saved;  // pattern forms: the bytes under the pattern
    };
    Status Remove(std::uint32_t address, const SoftwareBreak& b);

    JtagClient& client_;
    std::map<std::uint32_t, SoftwareBreak> software_;
    std::optional<std::uint32_t> hardware_;
};

}  // namespace tools
