// The engine's own register accesses, on the checked ones (registers.h).
#include "engine/registers.h"

namespace engine {

std::uint32_t CoreReg(int index) {
    std::uint32_t value = 0;
    // Indexes the engine names itself lie in 0..17, which ArmGetReg never refuses.
    static_cast<void>(ArmGetReg(index, &value));
    return value;
}

void SetCoreReg(int index, std::uint32_t value) {
    // As above: the ARM form refuses only an index outside 0..17.
    static_cast<void>(ArmSetReg(index, value, 1));
}

}  // namespace engine
