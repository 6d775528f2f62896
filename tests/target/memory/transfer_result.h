// The expected result of a case in a table of reads and writes, kept in the
// type of the operation the case runs: a read's 2 and a write's 2 are not
// the same result, and a case cannot expect one where the other is given.
#pragma once

#include <variant>

#include "engine/result_codes.h"

namespace memtest {

using TransferResult = std::variant<engine::ReadResult, engine::WriteResult>;

inline bool Succeeded(const TransferResult& r) {
    return std::visit([](auto v) { return v == decltype(v)::kOk; }, r);
}

}  // namespace memtest
