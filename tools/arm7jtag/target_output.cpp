#include "tools/arm7jtag/target_output.h"

#include <algorithm>

#include "tools/common/console.h"

namespace cli {

using tools::Status;

TargetOutput::TargetOutput(tools::JtagClient& client, const TargetOutputOptions& options, std::FILE* out,
                           std::function<std::optional<std::uint32_t>()> userHardwareBreak)
    : client_(client),
      options_(options),
      out_(out),
      memory_(client),
      files_(memory_, options.root, out, stderr, stdin),
      semihost_(memory_, files_, ranges_, stderr),
      catch_(client, ranges_, std::move(userHardwareBreak)) {
    semihost_.set_command_line(options.commandLine);
    semihost_.set_program_memory(&program_);
    memory_.add_saved_words(&catch_);
    files_.set_give_up(
        [this] { return tools::Interrupted() || (deadline_ && std::chrono::steady_clock::now() >= *deadline_); });
    program_.set_stack_size(options.stackBytes);
}

void TargetOutput::NoteDownload(const tools::Image& image) {
    program_.ForgetImage();
    for (const tools::Segment& seg : image.segments)
        program_.NoteLoaded(seg.address, std::max<std::uint64_t>(seg.memSize, seg.bytes.size()));
}

Status TargetOutput::Check() {
    if (!options_.semihosting) return Status::Ok();
    if (!files_.ok()) return Status::Fail("--semihosting-root: " + options_.root + " is not a folder");
    if (options_.memory.empty()) {
        if (!options_.board.empty())
            ranges_ = options_.board;
        else if (options_.simulated)
            ranges_ = tools::SimBoardRanges();
    } else if (!tools::ParseRanges(options_.memory, &ranges_)) {
        return Status::Fail("--semihosting-memory: expected BASE:SIZE[,BASE:SIZE...], got " + options_.memory);
    }
    return Status::Ok();
}

Status TargetOutput::BeforeRun() {
    if (!options_.semihosting || exit_) return Status::Ok();
    return catch_.Arm();
}

Status TargetOutput::AtStop(bool* resumed) {
    *resumed = false;
    if (!options_.semihosting || exit_) return Status::Ok();
    bool served = false;
    Status s = catch_.Serve(semihost_, true, &served, &exit_);
    std::fflush(out_);
    *resumed = served && !exit_ && s.ok();
    return s;
}

Status TargetOutput::Disarm() { return catch_.Disarm(); }

}  // namespace cli
