// A buffer that ends exactly where readable memory ends: the page after it
// is inaccessible, so any read or write past the buffer's last byte faults
// at once instead of passing unnoticed.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace abitest {

class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t size) : size_(size) {
#if defined(_WIN32)
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        page_ = si.dwPageSize;
#else
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
        span_ = ((size + page_ - 1) / page_ + 1) * page_;
#if defined(_WIN32)
        base_ = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, span_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old;
        if (base_ != nullptr) VirtualProtect(base_ + span_ - page_, page_, PAGE_NOACCESS, &old);
#else
        void* p = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
        if (base_ != nullptr) mprotect(base_ + span_ - page_, page_, PROT_NONE);
#endif
    }
    ~GuardedBuffer() {
        if (base_ == nullptr) return;
#if defined(_WIN32)
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, span_);
#endif
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    bool Ok() const { return base_ != nullptr; }
    // The first byte; data()[size() - 1] is the last accessible one.
    std::uint8_t* data() { return base_ + span_ - page_ - size_; }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    std::size_t page_ = 4096;
    std::size_t span_ = 0;
    std::uint8_t* base_ = nullptr;
};

}  // namespace abitest
