#include "tools/common/progress_text.h"

#include <cstdio>

namespace tools {

namespace {

constexpr double kKiB = 1024.0;
constexpr double kMinSeconds = 0.05;  // below this a rate says nothing yet

// 512 B, 1.5 KiB, 12.0 MiB
std::string Amount(double bytes) {
    const char* units[] = {"B", "KiB", "MiB", "GiB"};
    int u = 0;
    while (bytes >= kKiB && u < 3) {
        bytes /= kKiB;
        ++u;
    }
    char text[32];
    if (u == 0)
        std::snprintf(text, sizeof text, "%.0f %s", bytes, units[u]);
    else
        std::snprintf(text, sizeof text, "%.1f %s", bytes, units[u]);
    return text;
}

}  // namespace

std::string ProgressText(int percent, std::uint64_t bytes, double seconds) {
    if (bytes == 0 || percent <= 0 || seconds < kMinSeconds) return "";
    const double done = static_cast<double>(bytes) * percent / 100.0;
    std::string text = Amount(done / seconds) + "/s";
    if (percent >= 100) return text;
    const long left = static_cast<long>(seconds * (100 - percent) / percent + 0.5);
    char clock[32];
    std::snprintf(clock, sizeof clock, ", %ld:%02ld left", left / 60, left % 60);
    return text + clock;
}

std::string ProgressSummary(std::uint64_t bytes, double seconds) {
    if (bytes == 0 || seconds < kMinSeconds) return "";
    char time[32];
    std::snprintf(time, sizeof time, " in %.1f s, ", seconds);
    return Amount(static_cast<double>(bytes)) + time + Amount(static_cast<double>(bytes) / seconds) + "/s";
}

}  // namespace tools
