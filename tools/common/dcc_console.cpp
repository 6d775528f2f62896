#include "tools/common/dcc_console.h"

#include <cstdio>

namespace tools {

namespace {

constexpr std::uint32_t kByteMask = 0xFF;

// Target request kinds (header bits 7..0).
constexpr std::uint32_t kRequestTrace = 0;
constexpr std::uint32_t kRequestDebugMsg = 1;
constexpr std::uint32_t kRequestDebugChar = 2;
constexpr unsigned kItemsPerHexLine = 8;

class RawDecoder : public DccDecoder {
public:
    void Feed(std::uint32_t word, std::string* text, std::string* errors) override {
        (void)errors;
        text->push_back(static_cast<char>(word & kByteMask));
    }
};

class DebugMsgDecoder : public DccDecoder {
public:
    void Feed(std::uint32_t word, std::string* text, std::string* errors) override {
        if (wordsLeft_ == 0) {
            Header(word, text, errors);
            return;
        }
        for (unsigned i = 0; i < 4; ++i) payload_.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
        if (--wordsLeft_ == 0) Finish(text);
    }

private:
    void Header(std::uint32_t word, std::string* text, std::string* errors) {
        const std::uint32_t kind = word & kByteMask;
        if (kind == kRequestTrace) return;  // a trace point carries no text
        if (kind == kRequestDebugChar) {
            text->push_back(static_cast<char>((word >> 16) & kByteMask));
            return;
        }
        if (kind != kRequestDebugMsg) {
            char line[64];
            std::snprintf(line, sizeof line, "unknown target request 0x%02x\n", static_cast<unsigned>(kind));
            *errors += line;
            return;
        }
        size_ = (word >> 8) & kByteMask;
        count_ = word >> 16;
        payload_.clear();
        const std::uint32_t bytes = count_ * (size_ == 0 ? 1 : size_);
        wordsLeft_ = (bytes + 3) / 4;
        if (wordsLeft_ == 0) Finish(text);
    }

    void Finish(std::string* text) {
        if (size_ == 0) {
            text->append(payload_.begin(), payload_.begin() + count_);
            text->push_back('\n');
            return;
        }
        if (size_ != 1 && size_ != 2 && size_ != 4) return;  // its words are taken, nothing shown
        std::string line;
        for (std::uint32_t i = 0; i < count_; ++i) {
            std::uint32_t v = 0;
            for (std::uint32_t b = 0; b < size_; ++b) v |= std::uint32_t{payload_[i * size_ + b]} << (8 * b);
            char item[16];
            std::snprintf(item, sizeof item, "%0*x ", static_cast<int>(size_ * 2), static_cast<unsigned>(v));
            line += item;
            if (i % kItemsPerHexLine == kItemsPerHexLine - 1 || i == count_ - 1) {
                *text += line + "\n";
                line.clear();
            }
        }
    }

    std::uint32_t wordsLeft_ = 0;
    std::uint32_t size_ = 0;
    std::uint32_t count_ = 0;
    std::vector<std::uint8_t> payload_;
};

}  // namespace

bool ParseDccFraming(const std::string& text, DccFraming* framing) {
    if (text == "raw")
        *framing = DccFraming::Raw;
    else if (text == "debugmsgs")
        *framing = DccFraming::DebugMsgs;
    else
        return false;
    return true;
}

std::unique_ptr<DccDecoder> MakeDccDecoder(DccFraming framing) {
    if (framing == DccFraming::Raw) return std::make_unique<RawDecoder>();
    return std::make_unique<DebugMsgDecoder>();
}

}  // namespace tools
