#include "tools/common/vector_catch.h"

#include <array>
#include <sstream>

#include "base/numbers.h"
#include "tools/common/data_access.h"
#include "tools/common/next_pc.h"
#include "tools/common/pattern_break.h"
#include "tools/common/target_memory.h"
#include "tools/common/target_words.h"

namespace tools {

namespace {

constexpr int kSigIll = 4, kSigTrap = 5, kSigSegv = 11;

// The exception vectors of the ARM7TDMI, with the mode each enters.
constexpr CaughtVector kVectors[] = {
    {VectorKind::Undef, 0x04, "und", kSigIll},          {VectorKind::Swi, 0x08, "svc", kSigTrap},
    {VectorKind::PrefetchAbort, 0x0C, "abt", kSigSegv}, {VectorKind::DataAbort, 0x10, "abt", kSigSegv},
    {VectorKind::Irq, 0x18, "irq", kSigTrap},           {VectorKind::Fiq, 0x1C, "fiq", kSigTrap},
};

// The bank keyword of the mode in a PSR (System shares User's registers).
const char* BankOf(std::uint32_t psr) {
    const std::uint32_t mode = arm::ModeOf(psr);
    if (mode == arm::kModeSys || arm::ModeName(mode) == nullptr) return arm::ModeName(arm::kModeUsr);
    return arm::ModeName(mode);
}

Status ReadOne(JtagClient& client, const std::string& name, std::uint32_t* value) {
    std::vector<std::uint32_t> w;
    Status s = client.ReadRegisters({name}, &w);
    if (s && w.size() == 1) *value = w[0];
    return s;
}

Status ReadCode(JtagClient& client, std::uint32_t address, bool thumb, std::uint32_t* word) {
    return TargetWords(client).Instruction(address, thumb, word);
}

std::string Hex(std::uint32_t v) { return base::Hex32(v); }

}  // namespace

bool ParseCatchList(const std::string& list, std::vector<CaughtVector>* vectors, std::string* error) {
    vectors->clear();
    std::stringstream in(list);
    std::string name;
    while (std::getline(in, name, ',')) {
        std::vector<VectorKind> kinds;
        if (name == "abort")
            kinds = {VectorKind::PrefetchAbort, VectorKind::DataAbort};
        else if (name == "undef")
            kinds = {VectorKind::Undef};
        else if (name == "swi")
            kinds = {VectorKind::Swi};
        else if (name == "irq")
            kinds = {VectorKind::Irq};
        else if (name == "fiq")
            kinds = {VectorKind::Fiq};
        else {
            *error = "unknown exception " + name + " (abort, undef, swi, irq, fiq)";
            return false;
        }
        for (VectorKind k : kinds)
            for (const CaughtVector& v : kVectors)
                if (v.kind == k && VectorAt(*vectors, v.address) == nullptr) vectors->push_back(v);
    }
    if (vectors->empty()) *error = "no exception named";
    return !vectors->empty();
}

const CaughtVector* VectorAt(const std::vector<CaughtVector>& vectors, std::uint32_t pc) {
    for (const CaughtVector& v : vectors)
        if (v.address == pc) return &v;
    return nullptr;
}

Status PlaceVectorPattern(JtagClient& client, BreakpointBook& book, std::uint32_t vector, bool* ram) {
    Status s = book.SetSoftware(vector, BreakForm::ArmPattern);
    // The book refuses a pattern the memory did not take (ROM, flash) and
    // has put nothing there: the vector then needs a hardware unit.
    if (!s && s.message().rfind(PatternNotTakenText(vector), 0) == 0) {
        *ram = false;
        return Status::Ok();
    }
    std::vector<std::uint8_t> back;
    if (s) s = ReadTarget(client, vector, 4, &back);
    if (!s) return s;
    *ram = back == std::vector<std::uint8_t>(4, JTAG_BREAK_PATTERN_BYTE);
    return *ram ? s : book.ClearSoftware(vector);
}

Status DescribeVectorStop(JtagClient& client, const CaughtVector& v, std::string* text) {
    std::uint32_t lr = 0, spsr = 0;
    Status s = ReadOne(client, std::string("r14_") + v.mode, &lr);
    if (s) s = ReadOne(client, std::string("spsr_") + v.mode, &spsr);
    if (!s) return s;
    const bool thumb = (spsr & arm::kPsrThumb) != 0;
    const std::uint32_t width = thumb ? 2 : 4;
    std::uint32_t word = 0;
    switch (v.kind) {
        case VectorKind::DataAbort: {
            // r14_abt is the aborted instruction + 8 in either state.
            const std::uint32_t at = lr - 8;
            s = ReadCode(client, at, thumb, &word);
            if (!s) return s;
            // Its base and offset registers as the interrupted mode left them.
            std::vector<std::uint32_t> r;
            s = client.ReadBank("usr", &r);
            if (!s || r.size() < 16) return s;
            std::array<std::uint32_t, 16> regs{};
            for (std::size_t i = 0; i < regs.size(); ++i) regs[i] = r[i];
            const std::string suffix = std::string("_") + BankOf(spsr);
            std::uint32_t sp = 0, lrOld = 0;
            if (ReadOne(client, "r13" + suffix, &sp) && ReadOne(client, "r14" + suffix, &lrOld)) {
                regs[13] = sp;
                regs[14] = lrOld;
            }
            const DataAccess a = DecodeDataAccess(word, thumb, regs);
            *text = "data abort at pc " + Hex(at) + (a.known ? " accessing " + Hex(a.address) : std::string());
            return Status::Ok();
        }
        case VectorKind::PrefetchAbort: *text = "prefetch abort at pc " + Hex(lr - 4); return Status::Ok();
        case VectorKind::Undef: {
            const std::uint32_t at = lr - width;
            s = ReadCode(client, at, thumb, &word);
            if (!s) return s;
            char digits[16];
            std::snprintf(digits, sizeof digits, thumb ? "0x%04x" : "0x%08x", word);
            *text = std::string("undefined instruction ") + digits + " at " + Hex(at);
            return Status::Ok();
        }
        case VectorKind::Swi: {
            const std::uint32_t at = lr - width;
            s = ReadCode(client, at, thumb, &word);
            if (!s) return s;
            *text = "SWI " + Hex(thumb ? word & 0xFF : word & 0xFFFFFF) + " at " + Hex(at);
            return Status::Ok();
        }
        case VectorKind::Irq: *text = "IRQ taken at pc " + Hex(lr - 4); return Status::Ok();
        case VectorKind::Fiq: *text = "FIQ taken at pc " + Hex(lr - 4); return Status::Ok();
    }
    return Status::Ok();
}

}  // namespace tools
