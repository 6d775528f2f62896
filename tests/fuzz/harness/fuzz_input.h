// A byte reader over one fuzzer input: every read past the end answers 0,
// so any input, however short, decodes into some sequence of steps.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Empty() const { return pos_ >= size_; }
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t Half() {
        const std::uint16_t lo = Byte();
        return static_cast<std::uint16_t>(lo | (Byte() << 8));
    }
    // Copies up to n bytes into out; returns how many the input still had.
    std::size_t Bytes(std::uint8_t* out, std::size_t n) {
        const std::size_t k = Empty() ? 0 : std::min(n, size_ - pos_);
        if (k > 0) std::memcpy(out, data_ + pos_, k);
        pos_ += k;
        return k;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace fuzz
