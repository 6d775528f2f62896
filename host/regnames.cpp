#include "host/regnames.h"

#include "engine/arm_opcodes.h"
#include "engine/registers.h"
#include "engine/result_codes.h"

namespace host {

namespace {

// Short names for the table: the mode a row reads (kCur: the current one)
// and the register numbers past r14.
constexpr std::uint32_t kCur = 0;
constexpr std::uint32_t kUsr = arm::kModeUsr;
constexpr std::uint32_t kFiq = arm::kModeFiq;
constexpr std::uint32_t kIrq = arm::kModeIrq;
constexpr std::uint32_t kSvc = arm::kModeSvc;
constexpr std::uint32_t kAbt = arm::kModeAbt;
constexpr std::uint32_t kUnd = arm::kModeUnd;

constexpr std::uint32_t kPc = engine::kRegPc;
constexpr std::uint32_t kCpsr = engine::kRegCpsr;
constexpr std::uint32_t kSpsr = engine::kRegSpsr;

}  // namespace

const RegRow g_regTable[kRegTableRows + 1] = {
    // clang-format off
    {"r0", kCur, 0}, {"r1", kCur, 1}, {"r2", kCur, 2}, {"r3", kCur, 3}, {"r4", kCur, 4},
    {"r5", kCur, 5}, {"r6", kCur, 6}, {"r7", kCur, 7}, {"r8", kCur, 8}, {"r9", kCur, 9},
    {"r10", kCur, 10}, {"r11", kCur, 11}, {"r12", kCur, 12},
    {"r13", kCur, 13}, {"sp", kCur, 13},
    {"r14", kCur, 14}, {"lr", kCur, 14},
    {"r15", kCur, kPc}, {"pc", kCur, kPc},
    {"cpsr", kCur, kCpsr},
    {"spsr", kCur, kSpsr},
    {"r0_usr", kUsr, 0}, {"r1_usr", kUsr, 1}, {"r2_usr", kUsr, 2}, {"r3_usr", kUsr, 3},
    {"r4_usr", kUsr, 4}, {"r5_usr", kUsr, 5}, {"r6_usr", kUsr, 6}, {"r7_usr", kUsr, 7},
    {"r8_usr", kUsr, 8}, {"r9_usr", kUsr, 9}, {"r10_usr", kUsr, 10}, {"r11_usr", kUsr, 11},
    {"r12_usr", kUsr, 12},
    {"r13_usr", kUsr, 13}, {"sp_usr", kUsr, 13},
    {"r14_usr", kUsr, 14}, {"lr_usr", kUsr, 14},
    {"r15_usr", kUsr, kPc}, {"pc_usr", kUsr, kPc},
    {"cpsr_usr", kUsr, kCpsr},
    {"r8_fiq", kFiq, 8}, {"r9_fiq", kFiq, 9}, {"r10_fiq", kFiq, 10}, {"r11_fiq", kFiq, 11},
    {"r12_fiq", kFiq, 12}, {"r13_fiq", kFiq, 13}, {"r14_fiq", kFiq, 14},
    {"spsr_fiq", kFiq, kSpsr},
    {"r13_irq", kIrq, 13}, {"r14_irq", kIrq, 14}, {"spsr_irq", kIrq, kSpsr},
    {"r13_svc", kSvc, 13}, {"r14_svc", kSvc, 14}, {"spsr_svc", kSvc, kSpsr},
    {"r13_abt", kAbt, 13}, {"r14_abt", kAbt, 14}, {"spsr_abt", kAbt, kSpsr},
    {"r13_und", kUnd, 13}, {"r14_und", kUnd, 14}, {"spsr_und", kUnd, kSpsr},
    {nullptr, 0, 0},
    // clang-format on
};

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t BoundedLength(const char* text, std::size_t fieldSize) {
    std::size_t n = 0;
    while (n < fieldSize && text[n] != '\0') ++n;
    return n;
}

// Whole `text[0..len)` equals `name`, letter case ignored.
bool SameName(const char* text, std::size_t len, const char* name) {
    std::size_t i = 0;
    for (; i < len; ++i)
        if (name[i] == '\0' || Lower(text[i]) != name[i]) return false;
    return name[i] == '\0';
}

struct Bank {
    const char* keyword;
    std::uint32_t mode;
    int keepLowRegs;
    int count;
    std::uint32_t indexes[kMaxRegWords];
};

// In the order the keywords are tested; the reads run in the order listed.
constexpr Bank kBanks[] = {
    // clang-format off
    {"usr", kCur, 1, 17, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    {"irq", kIrq, 0, 3, {13, 14, kSpsr}},
    {"fiq", kFiq, 0, 8, {8, 9, 10, 11, 12, 13, 14, kSpsr}},
    {"svc", kSvc, 0, 3, {13, 14, kSpsr}},
    {"cur", kCur, 1, 18, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, kSpsr}},
    {"abt", kAbt, 0, 3, {13, 14, kSpsr}},
    {"und", kUnd, 0, 3, {13, 14, kSpsr}},
    // clang-format on
};

// Reads one register into the next word; false (with the code kept) at the
// first failure, after which nothing is reported but the code.
bool ReadInto(RegReadResult& r, std::uint32_t mode, std::uint32_t index, int keepLowRegs) {
    std::uint32_t word = 0;
    const engine::RegResult code = engine::TargetReadReg(mode, static_cast<int>(index), &word, keepLowRegs);
    if (code != engine::RegResult::kOk) {
        r = RegReadResult{};
        r.code = code;
        return false;
    }
    r.words[r.count++] = word;
    return true;
}

RegReadResult Failure(engine::RegResult code) {
    RegReadResult r;
    r.code = code;
    return r;
}

}  // namespace

const RegRow* FindRegByName(const char* text, std::size_t fieldSize) {
    if (!text) return nullptr;
    std::size_t end = BoundedLength(text, fieldSize);
    std::size_t begin = 0;
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    for (const RegRow* row = g_regTable; row->name; ++row)
        if (SameName(text + begin, end - begin, row->name)) return row;
    return nullptr;
}

engine::RegResult SetRegByName(const char* text, std::uint32_t value, std::size_t fieldSize) {
    const RegRow* row = FindRegByName(text, fieldSize);
    if (!row) return engine::RegResult::kErrParam;
    // The resume PC takes effect at the next run; nothing reaches the core now.
    if (row->index == kPc) {
        engine::SetResumePc(value);
        return engine::RegResult::kOk;
    }
    return engine::TargetWriteReg(row->mode, static_cast<int>(row->index), value);
}

RegReadResult ReadRegBank(const char* keyword, std::size_t fieldSize) {
    if (!keyword) return Failure(engine::RegResult::kErrParam);
    const std::size_t len = BoundedLength(keyword, fieldSize);
    for (const Bank& bank : kBanks) {
        if (!SameName(keyword, len, bank.keyword)) continue;
        RegReadResult r;
        for (int i = 0; i < bank.count; ++i)
            if (!ReadInto(r, bank.mode, bank.indexes[i], bank.keepLowRegs)) return r;
        return r;
    }
    return Failure(engine::RegResult::kErrParam);
}

RegReadResult ReadRegList(const char* names, std::int32_t count) {
    if (count > kMaxRegNames) return Failure(engine::RegResult::kErrParam);
    RegReadResult r;
    for (std::int32_t k = 0; k < count; ++k) {
        const RegRow* row = FindRegByName(names + static_cast<std::size_t>(k) * kRegNameField);
        if (!row) return Failure(engine::RegResult::kErrParam);
        if (!ReadInto(r, row->mode, row->index, 1)) return r;
    }
    return r;
}

}  // namespace host
