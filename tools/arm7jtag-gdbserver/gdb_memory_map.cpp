#include "tools/arm7jtag-gdbserver/gdb_memory_map.h"

#include <algorithm>
#include <cstdio>

namespace gdb {

namespace {

struct Entry {
    std::uint64_t start, length;
    const char* type;
    std::uint32_t blocksize;  // flash only
};

std::string Hex(std::uint64_t v) {
    char t[24];
    std::snprintf(t, sizeof t, "0x%llx", static_cast<unsigned long long>(v));
    return t;
}

// Runs of sectors of one size become one flash entry each.
void FlashEntries(tools::FlashSet& flash, const tools::BoardRegion& r, std::vector<Entry>* out) {
    tools::FlashDriver* d = nullptr;
    tools::Status s = flash.DriverAt(r.base, &d);
    if (!s) {
        std::fprintf(stderr, "arm7jtag-gdbserver: memory map: %s\n", s.message().c_str());
        out->push_back({r.base, r.size, "flash", r.size});
        return;
    }
    const tools::FlashGeometry& g = d->geometry();
    if (d->ProgramErases()) {  // whole pages are what it erases
        out->push_back({g.base, g.size, "flash", g.writeUnit});
        return;
    }
    for (const tools::FlashSector& sec : g.sectors) {
        if (!out->empty() && std::string(out->back().type) == "flash" && out->back().blocksize == sec.size &&
            out->back().start + out->back().length == sec.address) {
            out->back().length += sec.size;
            continue;
        }
        out->push_back({sec.address, sec.size, "flash", sec.size});
    }
}

}  // namespace

std::string MemoryMapXml(tools::FlashSet& flash) {
    std::vector<Entry> known;
    for (const tools::BoardRegion& r : flash.board().Regions()) {
        if (r.kind == tools::RegionKind::Flash)
            FlashEntries(flash, r, &known);
        else
            known.push_back({r.base, r.size, r.kind == tools::RegionKind::Rom ? "rom" : "ram", 0});
    }
    std::sort(known.begin(), known.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });
    std::string xml =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE memory-map PUBLIC \"+//IDN gnu.org//DTD GDB Memory Map V1.0//EN\" "
        "\"http://sourceware.org/gdb/gdb-memory-map.dtd\">\n<memory-map>\n";
    std::uint64_t at = 0;
    auto add = [&xml](const Entry& e) {
        xml += "  <memory type=\"" + std::string(e.type) + "\" start=\"" + Hex(e.start) + "\" length=\"" +
               Hex(e.length) + "\"";
        if (e.blocksize != 0)
            xml += ">\n    <property name=\"blocksize\">" + Hex(e.blocksize) + "</property>\n  </memory>\n";
        else
            xml += "/>\n";
    };
    for (const Entry& e : known) {
        if (e.start > at) add({at, e.start - at, "ram", 0});
        add(e);
        at = std::max(at, e.start + e.length);
    }
    if (at < 0x100000000ull) add({at, 0x100000000ull - at, "ram", 0});
    return xml + "</memory-map>\n";
}

}  // namespace gdb
