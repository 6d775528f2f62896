#include "tools/common/console.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tools {

namespace {

constexpr int kBarWidth = 40;
constexpr int kMilestoneStep = 25;

}  // namespace

bool IsTerminal(std::FILE* f) {
#if defined(_WIN32)
    return _isatty(_fileno(f)) != 0;
#else
    return isatty(fileno(f)) != 0;
#endif
}

ProgressBar::ProgressBar(std::FILE* out, bool enabled) : out_(out), enabled_(enabled), tty_(IsTerminal(out)) {}

void ProgressBar::Begin(const std::string& what) {
    what_ = what;
    shown_ = -1;
    if (!enabled_) return;
    if (!tty_) std::fprintf(out_, "%s:", what_.c_str());
    Draw(0);
}

void ProgressBar::Progress(int percent) {
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;  // the library's last report may count whole batches
    Draw(percent);
}

void ProgressBar::Draw(int percent) {
    if (!enabled_ || percent == shown_) return;
    if (tty_) {
        int filled = percent * kBarWidth / 100;
        std::fprintf(out_, "\r%-10s [%s%s] %3d%%", what_.c_str(), std::string(filled, '#').c_str(),
                     std::string(kBarWidth - filled, '.').c_str(), percent);
    } else {
        int milestone = percent / kMilestoneStep * kMilestoneStep;
        if (milestone <= shown_) return;
        std::fprintf(out_, " %d%%", milestone);
        percent = milestone;
    }
    std::fflush(out_);
    shown_ = percent;
}

void ProgressBar::End(bool ok) {
    if (!enabled_) return;
    std::fprintf(out_, "%s\n", ok ? "" : " stopped");
    std::fflush(out_);
}

}  // namespace tools
