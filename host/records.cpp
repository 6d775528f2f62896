#include "host/records.h"

#include <cstring>

#include "base/byte_order.h"

namespace host {

namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// ---- command record ------------------------------------------------------

std::uint32_t CommandRecord::Word(std::size_t offset) const { return base::LoadLe32(bytes_ + offset); }

void* CommandRecord::Pointer(std::size_t offset) const {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(Word(offset)));
}

std::size_t CommandRecord::Text(std::size_t offset, std::size_t slot, char* out, std::size_t size) const {
    if (out == nullptr || size == 0) return 0;
    std::size_t n = 0;
    while (n < slot && n + 1 < size) {
        const char c = static_cast<char>(bytes_[offset + n]);
        if (c == '\0') break;
        out[n++] = c;
    }
    out[n] = '\0';
    return n;
}

bool CommandRecord::TextEqualsNoCase(std::size_t offset, std::size_t slot, const char* word) const {
    if (word == nullptr) return false;
    std::size_t i = 0;
    for (;; ++i) {
        if (i >= slot) return word[i] == '\0';  // the slot ends the text
        const char c = static_cast<char>(bytes_[offset + i]);
        if (FoldCase(c) != FoldCase(word[i])) return false;
        if (c == '\0') return true;
    }
}

// ---- result record -------------------------------------------------------

void ResultRecord::PutInt(std::size_t offset, std::int32_t value) {
    base::StoreLe32(bytes_ + offset, static_cast<std::uint32_t>(value));
}

std::int32_t ResultRecord::GetInt(std::size_t offset) const {
    return static_cast<std::int32_t>(base::LoadLe32(bytes_ + offset));
}

void ResultRecord::Reset() {
    std::memset(Area(), 0, kAreaSize);
    SetEcho(0);
    SetStatus(JTAG_RESULT_FAILED);
    SetLength(0);
}

std::size_t ResultRecord::CopyText(const char* text) {
    if (text == nullptr) text = "";
    std::size_t n = 0;
    while (n + 1 < kAreaSize && text[n] != '\0') ++n;
    std::memcpy(Area(), text, n);
    Area()[n] = 0;
    return n;
}

void ResultRecord::SetText(const char* text) { SetLength(static_cast<std::int32_t>(CopyText(text) + 1)); }

void ResultRecord::PutTextOnly(const char* text) { CopyText(text); }

void ResultRecord::PutSecondText(const char* text) {
    if (text == nullptr) return;
    std::size_t at = 0;
    while (at < kAreaSize && Area()[at] != 0) ++at;
    ++at;  // past the first text's terminator
    if (at >= kAreaSize) return;
    std::size_t n = 0;
    while (at + n + 1 < kAreaSize && text[n] != '\0') ++n;
    std::memcpy(Area() + at, text, n);
    Area()[at + n] = 0;
}

void ResultRecord::SetData(const void* data, std::size_t count) {
    if (count > kAreaSize) count = kAreaSize;
    if (data != nullptr && count > 0) std::memcpy(Area(), data, count);
    SetLength(static_cast<std::int32_t>(data != nullptr ? count : 0));
}

void ResultRecord::PutAreaWord(std::size_t index, std::uint32_t value) {
    if (index < kAreaSize / 4) base::StoreLe32(Area() + 4 * index, value);
}

}  // namespace host
