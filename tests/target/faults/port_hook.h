// A hook on the simulated port, for faults that strike in the middle of a
// library call: after a set number of port accesses the hook runs once, on
// the thread that made the access, between two accesses, so it is ordered
// with the library's own use of the board like any port access is.
// Available where the test is linked with the linker's symbol wrapping.
#pragma once

#include <cstdint>
#include <functional>

namespace faults {

// fn runs once, just before the port access that brings the count of
// accesses since this call to after. An empty fn removes the hook.
void HookAfterAccesses(std::uint64_t after, std::function<void()> fn);

}  // namespace faults
