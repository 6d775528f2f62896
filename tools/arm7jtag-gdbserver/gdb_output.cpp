#include "tools/arm7jtag-gdbserver/gdb_output.h"

#include <cstdio>

namespace gdb {

using tools::Status;

GdbOutput::GdbOutput(tools::JtagClient& client, const OutputOptions& options, GdbFileIo::Call call,
                     std::function<std::optional<std::uint32_t>()> userHardwareBreak)
    : client_(client),
      options_(options),
      semihosting_(options.semihosting),
      memory_(client),
      fileIo_(std::move(call)),
      semihost_(memory_, fileIo_, ranges_, stderr),
      catch_(client, ranges_, std::move(userHardwareBreak)) {
    if (options.dcc) dcc_ = tools::MakeDccDecoder(*options.dcc);
    semihost_.set_program_memory(&program_);
    memory_.add_saved_words(&catch_);
    program_.set_stack_size(options.stackBytes);
}

void GdbOutput::NoteWrite(std::uint32_t address, std::uint32_t length) {
    if (!ran_) program_.NoteLoaded(address, length);
}

Status GdbOutput::Check() {
    if (options_.memory.empty()) {
        if (!options_.board.empty())
            ranges_ = options_.board;
        else if (options_.simulated)
            ranges_ = tools::SimBoardRanges();
    } else if (!tools::ParseRanges(options_.memory, &ranges_))
        return Status::Fail("--semihosting-memory: expected BASE:SIZE[,BASE:SIZE...], got " + options_.memory);
    return Status::Ok();
}

Status GdbOutput::EnableSemihosting(bool on) {
    semihosting_ = on;
    return on ? Status::Ok() : catch_.Disarm();
}

Status GdbOutput::BeforeResume() {
    ran_ = true;
    return semihosting_ ? catch_.Arm() : Status::Ok();
}

Status GdbOutput::AtStop(Next* next, int* exitStatus) {
    *next = Next::Report;
    if (!semihosting_) return Status::Ok();
    bool served = false;
    std::optional<int> exited;
    Status s = catch_.Serve(semihost_, false, &served, &exited);
    if (!s || !served) return s;
    if (exited) {
        *exitStatus = *exited;
        *next = Next::Exited;
    } else {
        *next = fileIo_.TakeInterrupt() ? Next::Interrupted : Next::Resume;
    }
    return s;
}

std::string GdbOutput::PollComms() {
    if (!dcc_) return "";
    std::vector<std::uint32_t> words;
    Status s = client_.DccRead(&words);
    if (!s) {
        std::fprintf(stderr, "arm7jtag-gdbserver: no comms channel output (%s)\n", s.message().c_str());
        dcc_.reset();
        return "";
    }
    std::string text, errors;
    for (std::uint32_t w : words) dcc_->Feed(w, &text, &errors);
    if (!errors.empty()) std::fputs(errors.c_str(), stderr);
    return text;
}

}  // namespace gdb
