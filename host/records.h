// The two records that cross the library boundary, as byte layouts: the
// command record the host fills (read only here) and the result record the
// library fills. Every integer is a little-endian 32-bit value at a fixed
// offset, pointers are 32-bit host addresses, texts are zero-terminated.
//
// These accessors are the only code that touches the records' bytes. Texts
// are read only within their slot, so a host text without terminator is
// never followed past its field; results are written only within the
// 1024-byte area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arm7jtag/arm7jtag.h"

namespace host {

class CommandRecord {
public:
    explicit CommandRecord(const void* bytes) : bytes_(static_cast<const std::uint8_t*>(bytes)) {}

    std::int32_t Kind() const { return Int(JTAG_IN_KIND); }
    std::int32_t Code() const { return Int(JTAG_IN_CODE); }

    std::int32_t Int(std::size_t offset) const { return static_cast<std::int32_t>(Word(offset)); }
    std::uint32_t Word(std::size_t offset) const;
    // The host address held at offset (a 32-bit pointer of the host).
    void* Pointer(std::size_t offset) const;
    // The raw bytes from offset on, for fields copied unchanged (the memory
    // region entry of command 85).
    const std::uint8_t* Bytes(std::size_t offset) const { return bytes_ + offset; }

    // Copies the text at offset into out (size bytes, always terminated),
    // reading no byte of the record past the terminator or past slot bytes.
    // A text that fills its slot without terminator ends at the slot; one
    // longer than out is cut. Returns the characters copied.
    std::size_t Text(std::size_t offset, std::size_t slot, char* out, std::size_t size) const;

    // The text at offset equals word, compared without regard to ASCII case,
    // reading at most as many bytes as word has characters plus one and
    // never past slot bytes.
    bool TextEqualsNoCase(std::size_t offset, std::size_t slot, const char* word) const;

private:
    const std::uint8_t* bytes_;
};

class ResultRecord {
public:
    static constexpr std::size_t kAreaSize = JTAG_OUT_AREA_SIZE;

    explicit ResultRecord(void* bytes) : bytes_(static_cast<std::uint8_t*>(bytes)) {}

    // Area all zeros, echo 0, status 1, length 0: what a command that
    // reports nothing leaves.
    void Reset();

    void SetEcho(std::int32_t echo) { PutInt(JTAG_OUT_ECHO, echo); }
    void SetStatus(std::int32_t status) { PutInt(JTAG_OUT_STATUS, status); }
    void SetLength(std::int32_t length) { PutInt(JTAG_OUT_LENGTH, length); }
    std::int32_t Echo() const { return GetInt(JTAG_OUT_ECHO); }
    std::int32_t Status() const { return GetInt(JTAG_OUT_STATUS); }
    std::int32_t Length() const { return GetInt(JTAG_OUT_LENGTH); }

    // A text result: the characters and their terminator at the start of the
    // area, the length field set to characters + 1. A text longer than the
    // area holds is cut to 1023 characters.
    void SetText(const char* text);
    // Writes text and terminator to the start of the area and nothing else
    // (the refusal answer, which must leave the length field alone). Cut as
    // SetText.
    void PutTextOnly(const char* text);
    // A second zero-terminated text right after the terminator of the text
    // at the start of the area (what a host that shows only the message
    // never sees); the length field stays that of the first text. Cut to
    // the area.
    void PutSecondText(const char* text);
    // A binary result: count bytes at the start of the area, the length
    // field set to count. More than the area holds is cut to the area.
    void SetData(const void* data, std::size_t count);
    // Word index (0..255) of the area, little-endian. Out of range: ignored.
    void PutAreaWord(std::size_t index, std::uint32_t value);

    std::uint8_t* Area() { return bytes_ + JTAG_OUT_AREA; }

private:
    void PutInt(std::size_t offset, std::int32_t value);
    std::int32_t GetInt(std::size_t offset) const;
    std::size_t CopyText(const char* text);

    std::uint8_t* bytes_;
};

}  // namespace host
