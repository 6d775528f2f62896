// Which parportN is the port at a given address, and who holds it: both as
// the kernel's parport driver lists them under /proc/sys/dev/parport.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/native/ppdev.h"

namespace platform::ppdev {

namespace {

constexpr char kParportPrefix[] = "parport";
constexpr std::size_t kParportPrefixLength = sizeof(kParportPrefix) - 1;

// "parport12" -> 12; anything else (".", "default") -> kNoParport.
int ParportNumber(const char* entry) {
    if (std::strncmp(entry, kParportPrefix, kParportPrefixLength) != 0) return kNoParport;
    const char* digits = entry + kParportPrefixLength;
    if (*digits < '0' || *digits > '9') return kNoParport;
    char* end = nullptr;
    const long n = std::strtol(digits, &end, 10);
    return (*end == '\0' && n >= 0 && n < 1000) ? static_cast<int>(n) : kNoParport;
}

std::string PortFile(const char* procRoot, const char* entry, const char* file) {
    return std::string(procRoot) + "/" + entry + "/" + file;
}

// base-addr holds the base and the ECP base in decimal ("888\t1912").
bool ReadBase(const std::string& path, unsigned long* base) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return false;
    const bool ok = std::fscanf(f, "%lu", base) == 1;
    std::fclose(f);
    return ok;
}

}  // namespace

int FindParport(const char* procRoot, std::uint16_t base) {
    DIR* dir = opendir(procRoot);
    if (dir == nullptr) return kNoParport;
    int found = kNoParport;
    while (dirent* e = readdir(dir)) {
        const int n = ParportNumber(e->d_name);
        unsigned long portBase = 0;
        if (n == kNoParport || !ReadBase(PortFile(procRoot, e->d_name, "base-addr"), &portBase)) continue;
        // Two ports never share an address; the lowest number wins should a
        // stale entry say otherwise.
        if (portBase == base && (found == kNoParport || n < found)) found = n;
    }
    closedir(dir);
    return found;
}

bool ActiveDevice(const char* procRoot, int parport, char* name, unsigned size) {
    if (size == 0) return false;
    const std::string entry = kParportPrefix + std::to_string(parport);
    std::FILE* f = std::fopen(PortFile(procRoot, entry.c_str(), "devices/active").c_str(), "r");
    if (f == nullptr) return false;
    const bool ok = std::fgets(name, static_cast<int>(size), f) != nullptr;
    std::fclose(f);
    if (!ok) return false;
    name[std::strcspn(name, "\r\n")] = '\0';
    return true;
}

}  // namespace platform::ppdev
