#include "tools/common/flash/flash_writer.h"

#include <algorithm>

#include "base/numbers.h"
#include "tools/common/target_memory.h"

namespace tools {

namespace {

std::uint64_t End(const FlashRange& r) { return std::uint64_t{r.address} + r.length; }

// Sorted, overlapping and touching ranges joined.
std::vector<FlashRange> Merge(std::vector<FlashRange> ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const FlashRange& a, const FlashRange& b) { return a.address < b.address; });
    std::vector<FlashRange> out;
    for (const FlashRange& r : ranges) {
        if (r.length == 0) continue;
        if (!out.empty() && r.address <= End(out.back())) {
            out.back().length = static_cast<std::uint32_t>(std::max(End(out.back()), End(r)) - out.back().address);
            continue;
        }
        out.push_back(r);
    }
    return out;
}

// Writes the pieces' bytes that fall in [base, base + image.size()) into image.
void Overlay(const std::vector<FlashPiece>& pieces, std::uint32_t base, std::vector<std::uint8_t>* image,
             std::uint64_t* lo, std::uint64_t* hi) {
    const std::uint64_t end = std::uint64_t{base} + image->size();
    for (const FlashPiece& p : pieces) {
        const std::uint64_t from = std::max<std::uint64_t>(p.address, base);
        const std::uint64_t to = std::min<std::uint64_t>(std::uint64_t{p.address} + p.bytes.size(), end);
        if (from >= to) continue;
        std::copy(p.bytes.begin() + static_cast<std::ptrdiff_t>(from - p.address),
                  p.bytes.begin() + static_cast<std::ptrdiff_t>(to - p.address),
                  image->begin() + static_cast<std::ptrdiff_t>(from - base));
        *lo = std::min(*lo, from);
        *hi = std::max(*hi, to);
    }
}

Status WriteAll(FlashDriver& driver, const std::vector<FlashPiece>& pieces, const std::vector<FlashRange>* erase,
                bool verify) {
    const std::uint32_t unit = driver.geometry().writeUnit;
    std::vector<FlashRange> covers;
    if (erase != nullptr) {
        for (const FlashRange& r : *erase) {
            FlashRange c;
            std::uint32_t end = 0;
            if (Status s = driver.Cover(r.address, r.length, &c.address, &end); !s) return s;
            c.length = end - c.address;
            covers.push_back(c);
        }
    } else {
        for (const FlashPiece& p : pieces) {
            FlashRange c;
            std::uint32_t end = 0;
            if (Status s = driver.Cover(p.address, static_cast<std::uint32_t>(p.bytes.size()), &c.address, &end); !s)
                return s;
            c.length = end - c.address;
            covers.push_back(c);
        }
    }
    covers = Merge(covers);

    // A driver whose page writes erase gets each erased block as whole pages;
    // the others erase first and then program what the pieces give.
    for (const FlashRange& c : covers) {
        std::vector<std::uint8_t> image(c.length, 0xFF);
        std::uint64_t lo = End(c), hi = c.address;
        Overlay(pieces, c.address, &image, &lo, &hi);
        if (driver.ProgramErases()) {
            if (Status s = driver.Program(c.address, image.data(), c.length); !s) return s;
            continue;
        }
        if (Status s = driver.Erase(c.address, c.length); !s) return s;
        if (lo >= hi) continue;
        lo = (lo - c.address) / unit * unit + c.address;
        hi = std::min<std::uint64_t>(End(c), (hi - c.address + unit - 1) / unit * unit + c.address);
        const auto at = image.begin() + static_cast<std::ptrdiff_t>(lo - c.address);
        std::vector<std::uint8_t> part(at, at + static_cast<std::ptrdiff_t>(hi - lo));
        if (Status s =
                driver.Program(static_cast<std::uint32_t>(lo), part.data(), static_cast<std::uint32_t>(part.size()));
            !s)
            return s;
    }

    // Pieces (or their parts) outside every erased block: programmed over
    // the flash's content, whole units read and patched.
    for (const FlashPiece& p : pieces) {
        std::uint64_t at = p.address;
        const std::uint64_t end = std::uint64_t{p.address} + p.bytes.size();
        while (at < end) {
            auto inside = std::find_if(covers.begin(), covers.end(),
                                       [at](const FlashRange& c) { return at >= c.address && at < End(c); });
            if (inside != covers.end()) {
                at = End(*inside);
                continue;
            }
            auto next =
                std::find_if(covers.begin(), covers.end(), [at](const FlashRange& c) { return c.address > at; });
            const std::uint64_t stop = std::min(end, next != covers.end() ? std::uint64_t{next->address} : end);
            const std::uint64_t base = driver.geometry().base;
            const std::uint32_t lo = static_cast<std::uint32_t>((at - base) / unit * unit + base);
            const std::uint64_t hi = (stop - base + unit - 1) / unit * unit + base;
            std::vector<std::uint8_t> image;
            Status s = ReadTarget(driver.context_client(), lo, static_cast<std::uint32_t>(hi - lo), &image);
            if (!s) return Status::Fail("program: reading flash at " + base::Hex32(lo) + ": " + s.message());
            std::uint64_t l = hi, h = lo;
            Overlay({p}, lo, &image, &l, &h);
            if (s = driver.Program(lo, image.data(), static_cast<std::uint32_t>(image.size())); !s) return s;
            at = stop;
        }
    }

    if (verify)
        for (const FlashPiece& p : pieces)
            if (Status s = driver.Verify(p.address, p.bytes.data(), static_cast<std::uint32_t>(p.bytes.size())); !s)
                return s;
    return Status::Ok();
}

}  // namespace

Status WriteFlash(FlashDriver& driver, const std::vector<FlashPiece>& pieces, const std::vector<FlashRange>* erase,
                  bool verify) {
    Status s = driver.geometry().sectors.empty() ? driver.Probe() : Status::Ok();
    if (s) s = WriteAll(driver, pieces, erase, verify);
    Status finished = driver.Finish();
    if (s && !finished) return finished;
    return s;
}

}  // namespace tools
