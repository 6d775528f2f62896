// Outcome of one tool operation: success, or the text to show the user.
#pragma once

#include <string>
#include <utility>

namespace tools {

class Status {
public:
    Status() = default;
    static Status Ok() { return Status(); }
    static Status Fail(std::string message) {
        Status s;
        s.ok_ = false;
        s.message_ = std::move(message);
        return s;
    }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const std::string& message() const { return message_; }

private:
    bool ok_ = true;
    std::string message_;
};

}  // namespace tools
