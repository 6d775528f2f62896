// lpt.ini: port addresses and the busy-wait count, read from the folder of
// the program that loaded the library (or the file ARM7JTAG_LPT_INI names,
// cable/lpt_ini.h), at every open.
//
//   lpt1=278     LPT1 data register 0x278 (status 0x279, control 0x27A)
//   lpt2=0x2bc   an optional 0x prefix
//   delay=20     20 busy-wait iterations after each port access
//   reads=fast   memory reads use the fast read protocol (any other value,
//                or no such line in the file, the described one)
//   cable=wiggler   the kind of cable (cable_kind.h): adapter (also without
//                the line), wiggler, arm-jtag or dlc5; a name it does not
//                know makes the open fail
//   chain=8:0x1234567f,arm   the JTAG chain (chain.h); one that does not
//                parse makes the open fail
//   reset_hold=100    ms nSRST is held low by a reset (cables that wire it)
//   reset_settle=100  ms waited after its release
//
// The later keys never hold an earlier key's word, so an earlier key's
// search never finds their lines.
// Keys are lower case and must begin the line; anything else is ignored.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cable/lpt_ini.h"
#include "cable/state.h"
#include "platform/platform.h"

namespace cable {

std::int32_t g_readProtocol = kReadsDescribed;

void LptIniResetForTest() { g_readProtocol = kReadsDescribed; }

namespace {

constexpr std::size_t kPathSize = 260;  // the host's path buffer, terminator included
constexpr std::size_t kLineSize = 256;  // one line: at most 255 characters
constexpr char kIniName[] = "lpt.ini";
constexpr char kPortKey[] = "lpt";
constexpr char kDelayKey[] = "delay";
constexpr char kReadsKey[] = "reads";
constexpr char kReadsFastValue[] = "fast";
constexpr char kCableKey[] = "cable=";
constexpr char kChainKey[] = "chain=";
constexpr char kResetHoldKey[] = "reset_hold=";
constexpr char kResetSettleKey[] = "reset_settle=";

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a number the way a formatted-input conversion does: leading white
// space, an optional sign, then digits of the base (for base 16 an optional
// 0x prefix). Decimal values saturate at the 32-bit range; hexadecimal ones
// keep their low 32 bits, as an address register would. False when no digit
// follows.
bool ReadNumber(const char*& p, int base, std::int32_t* value) {
    while (IsSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        // "0x" with no hex digit after it still reads as the 0.
        if (HexDigit(p[2]) < 0) {
            *value = 0;
            p += 1;
            return true;
        }
        p += 2;
    }
    std::int64_t magnitude = 0;
    std::uint32_t bits = 0;
    bool any = false;
    for (int d; (d = HexDigit(*p)) >= 0 && d < base; ++p) {
        any = true;
        if (magnitude <= INT32_MAX) magnitude = magnitude * base + d;
        bits = bits * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
    }
    if (!any) return false;
    if (base == 16) {
        *value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
    } else {
        if (negative) magnitude = -magnitude;
        if (magnitude > INT32_MAX) magnitude = INT32_MAX;
        if (magnitude < INT32_MIN) magnitude = INT32_MIN;
        *value = static_cast<std::int32_t>(magnitude);
    }
    return true;
}

bool ReadLiteral(const char*& p, const char* literal) {
    std::size_t n = std::strlen(literal);
    if (std::strncmp(p, literal, n) != 0) return false;
    p += n;
    return true;
}

// "lpt<n>=<hex address>", n 1..3.
void ParsePortLine(const char* p) {
    std::int32_t n = 0, address = 0;
    if (!ReadLiteral(p, kPortKey) || !ReadNumber(p, 10, &n) || !ReadLiteral(p, "=") || !ReadNumber(p, 16, &address))
        return;
    if (n < 1 || n > kLptCount) return;
    SetLptAddress(n - 1, address);
}

// "delay=<decimal>", negative values count as 0.
void ParseDelayLine(const char* p) {
    std::int32_t delay = 0;
    if (!ReadLiteral(p, kDelayKey) || !ReadLiteral(p, "=") || !ReadNumber(p, 10, &delay)) return;
    SetIoDelay(delay);  // a negative count waits not at all
}

// "reads=fast", the value alone on its line (trailing white space allowed).
bool FastReadsLine(const char* p) {
    if (!ReadLiteral(p, kReadsKey) || !ReadLiteral(p, "=") || !ReadLiteral(p, kReadsFastValue)) return false;
    while (IsSpace(*p)) ++p;
    return *p == '\0';
}

// "cable=<name>" at the start of the line: the kind's index, kCableUnknown
// for a name no kind has; -1 (no cable line) when the line is another.
constexpr int kNotCableLine = -1;
int CableLine(const char* p) {
    if (!ReadLiteral(p, kCableKey)) return kNotCableLine;
    while (*p == ' ' || *p == '\t') ++p;
    std::size_t n = 0;
    while (p[n] != '\0' && !IsSpace(p[n])) ++n;
    const int index = CableKindIndex(p, n);
    return index >= 0 ? index : kCableUnknown;
}

// "chain=<layout>" at the start of the line into *layout (*malformed when
// it does not parse); false when the line is another.
bool ChainLine(const char* p, ChainLayout* layout, bool* malformed) {
    if (!ReadLiteral(p, kChainKey)) return false;
    std::size_t n = 0;
    while (p[n] != '\0' && !IsSpace(p[n])) ++n;
    *malformed = !ParseChain(p, n, layout);
    return true;
}

// "<key><decimal ms>" at the start of the line into *ms (negative: 0);
// false when the line is another.
bool MsLine(const char* p, const char* key, std::int32_t* ms) {
    std::int32_t v = 0;
    if (!ReadLiteral(p, key) || !ReadNumber(p, 10, &v)) return false;
    *ms = v < 0 ? 0 : v;
    return true;
}

// The file ARM7JTAG_LPT_INI names when it is set and not empty, else the
// host program's folder plus "lpt.ini"; false when the program's path is
// unknown, has no folder, or the name would not fit.
bool IniPath(char (&path)[kPathSize]) {
    const char* chosen = std::getenv(kLptIniVariable);
    if (chosen != nullptr && *chosen != '\0') {
        const std::size_t n = std::strlen(chosen);
        if (n + 1 > kPathSize) return false;
        std::memcpy(path, chosen, n + 1);
        return true;
    }
    if (!platform::HostProgramPath(path, kPathSize)) return false;
    path[kPathSize - 1] = '\0';
    char* cut = std::strrchr(path, platform::PathSeparator());
    if (cut == nullptr) return false;
    std::size_t folder = static_cast<std::size_t>(cut - path) + 1;
    if (folder + sizeof kIniName > kPathSize) return false;
    std::memcpy(path + folder, kIniName, sizeof kIniName);
    return true;
}

}  // namespace

LptIniFound ReadLptIni() {
    char path[kPathSize] = {};
    // A missing file keeps the rest, and means the adapter alone on its chain.
    g_chainLayout = SoloChain();
    LptIniFound found;
    if (!IniPath(path)) return found;
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return found;
    char line[kLineSize];
    std::int32_t reads = kReadsDescribed;
    ChainLayout chain = SoloChain();
    while (!std::feof(file)) {
        std::memset(line, 0, sizeof line);
        if (std::fgets(line, sizeof line, file) == nullptr) break;  // end or read error
        // A line holding both words is a port line only.
        if (std::strstr(line, kPortKey) != nullptr)
            ParsePortLine(line);
        else if (std::strstr(line, kDelayKey) != nullptr)
            ParseDelayLine(line);
        else if (std::strstr(line, kReadsKey) != nullptr)
            reads = FastReadsLine(line) ? kReadsFast : kReadsDescribed;  // the last such line counts
        else if (const int kind = CableLine(line); kind != kNotCableLine)
            found.cableKind = kind;  // the last such line counts
        else if (ChainLine(line, &chain, &found.chainMalformed))
            continue;  // the last such line counts
        else if (!MsLine(line, kResetHoldKey, &g_srstHoldMs))
            MsLine(line, kResetSettleKey, &g_srstSettleMs);
    }
    std::fclose(file);
    g_readProtocol = reads;
    g_chainLayout = chain;
    return found;
}

void SetReadProtocol(std::int32_t protocol) { g_readProtocol = protocol == kReadsFast ? kReadsFast : kReadsDescribed; }

std::int32_t ReadProtocol() { return g_readProtocol; }

}  // namespace cable
