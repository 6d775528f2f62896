// GDB's Ctrl-C seen while a routine of ours runs on the target: the
// routine's wait asks the client's observer whether to stop, this observer
// asks the connection, and remembers a yes (the connection hands each
// interrupt out once).
#pragma once

#include <functional>
#include <utility>

#include "tools/common/jtag_client.h"

namespace gdb {

class InterruptLatch : public tools::TransferObserver {
public:
    InterruptLatch(tools::JtagClient& client, std::function<bool()> ask)
        : client_(client), outer_(client.observer()), ask_(std::move(ask)) {
        client_.set_observer(this);
    }
    ~InterruptLatch() override { client_.set_observer(outer_); }
    InterruptLatch(const InterruptLatch&) = delete;
    InterruptLatch& operator=(const InterruptLatch&) = delete;

    bool BreakRequested() override {
        if (!seen_ && ask_) seen_ = ask_();
        return seen_ || (outer_ != nullptr && outer_->BreakRequested());
    }
    bool seen() const { return seen_; }

private:
    tools::JtagClient& client_;
    tools::TransferObserver* outer_;
    std::function<bool()> ask_;
    bool seen_ = false;
};

}  // namespace gdb
