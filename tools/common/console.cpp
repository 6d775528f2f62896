#include "tools/common/console.h"

#include "tools/common/progress_text.h"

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
    rate_.clear();
    drawnAt_ = 0;
    start_ = std::chrono::steady_clock::now();
    if (!enabled_) return;
    if (!tty_) std::fprintf(out_, "%s:", what_.c_str());
    Draw(0);
}

void ProgressBar::Progress(int percent) {
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;  // the library's last report may count whole batches
    Draw(percent);
}

double ProgressBar::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void ProgressBar::Draw(int percent) {
    if (!enabled_) return;
    if (tty_) {
        // Redrawn as the rate changes too, padded over a longer text before.
        constexpr double kRedrawSeconds = 0.25;  // a new rate at most this often
        const double now = Seconds();
        if (percent == shown_ && now - drawnAt_ < kRedrawSeconds) return;
        drawnAt_ = now;
        const std::string rate = ProgressText(percent, bytes_, now);
        int filled = percent * kBarWidth / 100;
        std::fprintf(out_, "\r%-10s [%s%s] %3d%%  %-*s", what_.c_str(), std::string(filled, '#').c_str(),
                     std::string(kBarWidth - filled, '.').c_str(), percent, static_cast<int>(rate_.size()),
                     rate.c_str());
        rate_ = rate;
    } else {
        if (percent == shown_) return;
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
    const std::string summary = ok ? ProgressSummary(bytes_, Seconds()) : std::string();
    if (tty_ && ok)
        std::fprintf(out_, "\r%-10s [%s] 100%%  %-*s", what_.c_str(), std::string(kBarWidth, '#').c_str(),
                     static_cast<int>(rate_.size()), summary.c_str());
    else if (!summary.empty())
        std::fprintf(out_, " (%s)", summary.c_str());
    std::fprintf(out_, "%s\n", ok ? "" : " stopped");
    std::fflush(out_);
}

}  // namespace tools
