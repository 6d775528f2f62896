// Flash cells in board memory, mirrored in a file when one is attached.
#include "sim/flash/flash_store.h"

#include <algorithm>
#include <vector>


namespace sim {

constexpr std::uint8_t kErased = 0xFF;

FlashStore::FlashStore(Memory& memory, std::uint32_t base, std::uint32_t size)
    : memory_(memory), base_(base), size_(size) {}

FlashStore::~FlashStore() { Save(); }

void FlashStore::FillErased() {
    const std::vector<std::uint8_t> erased(size_, kErased);
    memory_.PokeBytes(base_, erased);
}

bool FlashStore::Attach(const std::string& path, std::string* error) {
    std::vector<std::uint8_t> bytes(size_, kErased);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (in.is_open()) {
        const std::streamoff length = in.tellg();
        if (length != static_cast<std::streamoff>(size_)) {
            *error = "flash file " + path + " holds " + std::to_string(length) + " bytes, the part " +
                     std::to_string(size_) + " (truncated or made for another part)";
            return false;
        }
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(bytes.data()), size_)) {
            *error = "cannot read flash file " + path;
            return false;
        }
        in.close();
    } else {
        std::ofstream created(path, std::ios::binary | std::ios::trunc);
        if (!created.write(reinterpret_cast<const char*>(bytes.data()), size_) || !created.flush()) {
            *error = "cannot create flash file " + path;
            return false;
        }
    }
    file_.open(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!file_.is_open()) {
        *error = "cannot open flash file " + path + " for writing";
        return false;
    }
    memory_.PokeBytes(base_, bytes);
    return true;
}

std::uint16_t FlashStore::Half(std::uint32_t offset) const {
    std::uint16_t v = 0;
    memory_.Peek16(base_ + offset, v);
    return v;
}

void FlashStore::SetHalf(std::uint32_t offset, std::uint16_t value) {
    memory_.Poke16(base_ + offset, value);
    Touch(offset, 2);
}

std::uint32_t FlashStore::Word(std::uint32_t offset) const { return memory_.Word(base_ + offset); }

void FlashStore::SetWord(std::uint32_t offset, std::uint32_t value) {
    memory_.Poke32(base_ + offset, value);
    Touch(offset, 4);
}

void FlashStore::Erase(std::uint32_t offset, std::uint32_t length) {
    const std::vector<std::uint8_t> erased(length, kErased);
    memory_.PokeBytes(base_ + offset, erased);
    Touch(offset, length);
}

void FlashStore::Touch(std::uint32_t offset, std::uint32_t length) {
    if (!file_.is_open()) return;
    if (dirtyFrom_ == dirtyTo_) {
        dirtyFrom_ = offset;
        dirtyTo_ = offset + length;
        return;
    }
    dirtyFrom_ = std::min(dirtyFrom_, offset);
    dirtyTo_ = std::max(dirtyTo_, offset + length);
}

void FlashStore::Save() {
    if (!file_.is_open() || dirtyFrom_ == dirtyTo_) return;
    std::vector<std::uint8_t> bytes(dirtyTo_ - dirtyFrom_);
    memory_.PeekBytes(base_ + dirtyFrom_, bytes);
    file_.seekp(dirtyFrom_);
    file_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file_.flush();
    dirtyFrom_ = dirtyTo_ = 0;
}

}  // namespace sim
