// Text settings of a simulated target, as the binding's ini file, its
// environment variables and the tools' options give them.
#include "sim/target/config_text.h"

#include <cctype>
#include <vector>

#include "base/numbers.h"
#include "sim/flash/sam7_regs.h"

namespace sim {
namespace {

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        parts.push_back(Trim(s.substr(start, at - start)));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// A 32-bit number as the settings write it (0x.. hexadecimal, else
// decimal), the whole string but for blanks around it.
bool ParseU32(const std::string& text, std::uint32_t* out) {
    const auto v = base::ParseU32(Trim(text));
    if (!v) return false;
    *out = *v;
    return true;
}

bool ParseBool(const std::string& text, bool* out) {
    const std::string t = Lower(Trim(text));
    if (t == "1" || t == "on" || t == "yes" || t == "true") {
        *out = true;
        return true;
    }
    if (t == "0" || t == "off" || t == "no" || t == "false") {
        *out = false;
        return true;
    }
    return false;
}

// BASE:SIZE
bool ParseRegion(const std::string& text, MemRegion* out) {
    const std::vector<std::string> f = Split(text, ':');
    if (f.size() != 2) return false;
    MemRegion r;
    if (!ParseU32(f[0], &r.base) || !ParseU32(f[1], &r.size) || r.size == 0) return false;
    if (std::uint64_t{r.base} + r.size > 0x100000000ull) return false;
    *out = r;
    return true;
}

// PATH or PATH@ADDRESS (the address of a raw binary; an ELF brings its own).
bool ParseImage(const std::string& text, const std::string& base_dir, ImageSpec* out) {
    ImageSpec image;
    std::string path = text;
    const std::size_t at = text.rfind('@');
    if (at != std::string::npos) {
        if (!ParseU32(text.substr(at + 1), &image.address)) return false;
        path = Trim(text.substr(0, at));
    }
    if (path.empty()) return false;
    const bool absolute = path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':');
    image.path = absolute || base_dir.empty() ? path : base_dir + path;
    *out = image;
    return true;
}

bool ParseFault(const std::string& text, AdapterConfig* adapter) {
    const std::string t = Lower(Trim(text));
    AdapterConfig a = *adapter;
    a.ready_after_reads = 0;
    if (t == "none")
        a.fault = AdapterFault::None;
    else if (t == "never-ready")
        a.fault = AdapterFault::NeverReady;
    else if (t == "tdo-low")
        a.fault = AdapterFault::TdoStuckLow;
    else if (t == "tdo-high")
        a.fault = AdapterFault::TdoStuckHigh;
    else if (t == "no-adapter")
        a.fault = AdapterFault::NoAdapter;
    else if (t.rfind("ready-after:", 0) == 0) {
        std::uint32_t n = 0;
        if (!ParseU32(t.substr(12), &n)) return false;
        a.fault = AdapterFault::ReadyAfterReads;
        a.ready_after_reads = n;
    } else {
        return false;
    }
    *adapter = a;
    return true;
}

bool ParseSense(const std::string& text, SenseLines* sense) {
    const std::string t = Lower(Trim(text));
    SenseLines s;
    if (t == "present") {
    } else if (t == "absent") {
        s.ack_present = s.paper_end_present = false;
    } else if (t == "ack-absent") {
        s.ack_present = false;
    } else if (t == "pe-absent") {
        s.paper_end_present = false;
    } else if (t.rfind("unplug:", 0) == 0) {
        std::uint32_t n = 0;
        if (!ParseU32(t.substr(7), &n) || n == 0) return false;
        s.unplug_after_accesses = n;
    } else {
        return false;
    }
    *sense = s;
    return true;
}

}  // namespace

bool ParseNumber(const std::string& text, std::uint32_t* out) { return ParseU32(text, out); }

bool ApplyTargetSetting(TargetConfig& config, const std::string& key, const std::string& value,
                        const std::string& base_dir) {
    TargetConfig c = config;
    const std::string k = Lower(Trim(key));
    if (k == "ram") {
        MemRegion r;
        if (!ParseRegion(value, &r)) return false;
        c.ram_base = r.base;
        c.ram_size = r.size;
    } else if (k == "rom") {
        c.read_only.clear();
        for (const std::string& part : Split(value, ',')) {
            if (part.empty()) continue;
            MemRegion r;
            if (!ParseRegion(part, &r)) return false;
            c.read_only.push_back(r);
        }
    } else if (k == "endian") {
        const std::string v = Lower(Trim(value));
        if (v != "big" && v != "little") return false;
        c.big_endian = v == "big";
    } else if (k == "image") {
        c.images.clear();
        for (const std::string& part : Split(value, ';')) {
            if (part.empty()) continue;
            ImageSpec image;
            if (!ParseImage(part, base_dir, &image)) return false;
            c.images.push_back(image);
        }
    } else if (k == "irq") {
        if (!ParseBool(value, &c.irq_device)) return false;
    } else if (k == "fault") {
        if (!ParseFault(value, &c.adapter)) return false;
    } else if (k == "sense") {
        if (!ParseSense(value, &c.adapter.sense)) return false;
    } else if (k == "wait") {
        if (!ParseU32(value, &c.wait_states)) return false;
    } else if (k == "chain") {
        if (!ParseChainText(Trim(value), &c.chain)) return false;
    } else if (k == "cable") {
        if (!ParseCableKind(Lower(Trim(value)), &c.cable)) return false;
    } else if (k == "flash") {
        if (!ParseFlashSetting(value, base_dir, &c.flash)) return false;
        if (c.flash.kind == FlashKind::At91sam7s256) {
            // The chip's own SRAM is the board's RAM (a later ram= changes it).
            c.ram_base = SAM7_SRAM_BASE;
            c.ram_size = SAM7_SRAM_SIZE;
        }
    } else if (k == "flashtime") {
        if (!ParseU32(value, &c.flash_time) || c.flash_time == 0) return false;
    } else if (k == "clock") {
        if (!ParseU32(value, &c.cycles_per_access) || c.cycles_per_access == 0 ||
            c.cycles_per_access > TargetConfig::kMaxCyclesPerAccess)
            return false;
    } else {
        return false;
    }
    config = c;
    return true;
}

bool SplitSettingLine(const std::string& line, std::string* key, std::string* value) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') return false;
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    *key = Trim(t.substr(0, eq));
    *value = Trim(t.substr(eq + 1));
    return true;
}

}  // namespace sim
