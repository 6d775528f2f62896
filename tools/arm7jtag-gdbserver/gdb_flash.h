// GDB's flash protocol and the flash monitor commands, over the board's
// flash (tools/common/flash): vFlashErase and vFlashWrite are collected and
// carried out at vFlashDone (erase, program, verify), whose failure is an
// error reply; "monitor flash info" and "monitor flash erase ...".
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/common/flash/flash_set.h"

namespace gdb {

class GdbFlash {
public:
    explicit GdbFlash(const tools::FlashContext& context) : flash_(context) {}

    // The board names regions: GDB gets a memory map.
    bool HasMap() const { return !flash_.board().Regions().empty(); }
    const std::string& MemoryMap();

    // A vFlash packet (its data binary, as decoded); the reply.
    std::string Packet(const std::string& packet);
    // monitor flash WORDS...: the text for GDB's console; false with *text
    // the message when it failed.
    bool Monitor(const std::vector<std::string>& words, std::string* text);
    // A connection that ends drops what it had not finished.
    void Forget();

private:
    std::string Erase(const std::string& args);
    std::string Write(const std::string& args);
    std::string Done();

    tools::FlashSet flash_;
    std::string map_;
    std::map<std::uint32_t, std::vector<tools::FlashRange>> erase_;   // by region base
    std::map<std::uint32_t, std::vector<tools::FlashPiece>> pieces_;  // by region base
};

}  // namespace gdb
