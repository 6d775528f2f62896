// The session's side of target output: watching a running core for its
// stops, with semihosting served and comms output printed on the way.
#include <chrono>
#include <optional>
#include <thread>

#include "tools/arm7jtag/session.h"
#include "tools/arm7jtag/target_output.h"
#include "base/numbers.h"
#include "tools/common/poll_backoff.h"

namespace cli {

using tools::Status;

// output_ may be null; preparing and disarming then succeed without doing anything.
Status Session::PrepareOutput() { return output_ != nullptr ? output_->BeforeRun() : Status::Ok(); }

void Session::set_output(TargetOutput* output) {
    output_ = output;
    if (output_ != nullptr) output_->add_saved_words(&breaks_);
}

void Session::NoteDownload(const tools::Image& image) {
    if (output_ != nullptr) output_->NoteDownload(image);
}

bool Session::OutputHoldsHardwareUnit() const { return output_ != nullptr && output_->holds_hardware_unit(); }

Status Session::DisarmOutput() { return output_ != nullptr ? output_->Disarm() : Status::Ok(); }

Status Session::WatchRunning(int timeoutMs, tools::DccDecoder* dcc, const char* what) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::uint32_t> words;
    // Prints what the channel holds; true when it held anything.
    auto drain = [&](Status* s) {
        if (dcc == nullptr) return false;
        *s = client_.DccRead(&words);
        std::string text, errors;
        for (std::uint32_t w : words) dcc->Feed(w, &text, &errors);
        if (!text.empty()) {
            std::fwrite(text.data(), 1, text.size(), out_);
            std::fflush(out_);
        }
        if (!errors.empty()) std::fputs(errors.c_str(), stderr);
        return !words.empty();
    };
    // Ctrl-C and the deadline, on every pass: a program that calls the
    // host back to back stops at once after each resume, and would
    // otherwise never leave the loop.
    auto ended = [&]() -> std::optional<Status> {
        if (tools::Interrupted()) return Status::Fail(std::string(what) + ": interrupted");
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs))
            return Status::Fail(std::string(what) + ": the target is still running after " +
                                std::to_string(timeoutMs) + " ms");
        return std::nullopt;
    };
    if (output_ != nullptr) {
        output_->set_deadline(timeoutMs >= 0 ? std::optional(start + std::chrono::milliseconds(timeoutMs))
                                             : std::nullopt);
    }
    for (;;) {
        Status s;
        if (auto end = ended()) return *end;
        tools::PollBackoff backoff;
        while (!client_.GetStatus().dbgack()) {
            const bool busy = drain(&s);
            if (!s) return Context(what, s);
            if (auto end = ended()) return *end;
            if (busy)
                backoff.Reset();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(backoff.Next()));
        }
        // The core sits in debug state; the session follows it with a stop,
        // which also takes the register snapshot at the stopping point.
        s = client_.Stop();
        if (!s) return Context(what, s);
        while (drain(&s)) {
        }
        if (!s) return Context(what, s);
        bool resumed = false;
        if (output_ != nullptr) {
            s = output_->AtStop(&resumed);
            if (!s) return Context(what, s);
            if (auto status = output_->exit_status()) {
                std::fprintf(out_, "program exited with status %d\n", *status);
                return s;
            }
        }
        if (!resumed) break;
    }
    std::uint32_t pc = 0;
    Status s = ReadPc(&pc);
    if (!s) return Context(what, s);
    bool atBreak = breaks_.IsBreakpoint(pc) || secondHardware_ == pc;
    std::fprintf(out_, "halted at %s%s\n", base::Hex32(pc).c_str(), atBreak ? " (breakpoint)" : "");
    ReportWatchStop(pc);
    ReportVectorStop(pc);
    return s;
}

Status Session::Console(tools::DccFraming framing, int timeoutMs) {
    tools::TargetStatus st = client_.GetStatus();
    if (st.session() != JTAG_SESSION_RUNNING) {
        if (st.halted()) {
            std::fprintf(out_, "target is halted\n");
            return Status::Ok();
        }
        return Status::Fail(std::string("console: the target is not running (") + tools::SessionName(st.session()) +
                            ")");
    }
    std::unique_ptr<tools::DccDecoder> decoder = tools::MakeDccDecoder(framing);
    return WatchRunning(timeoutMs, decoder.get(), "console");
}

}  // namespace cli
