// A failed comparison of typed results shows the result's value (its
// enumerator's number in the layer's result codes) instead of the object's
// raw bytes: any scoped enum of the driver's layers prints as its number.
#pragma once

#include <ostream>
#include <type_traits>

namespace result_print {

template <typename E>
concept ScopedEnum = std::is_enum_v<E> && !std::is_convertible_v<E, std::underlying_type_t<E>>;

template <ScopedEnum E>
void PrintNumber(const E& e, std::ostream* os) {
    *os << static_cast<long long>(static_cast<std::underlying_type_t<E>>(e));
}

}  // namespace result_print

namespace cable {
template <result_print::ScopedEnum E>
void PrintTo(const E& e, std::ostream* os) {
    result_print::PrintNumber(e, os);
}
}  // namespace cable

namespace engine {
template <result_print::ScopedEnum E>
void PrintTo(const E& e, std::ostream* os) {
    result_print::PrintNumber(e, os);
}
}  // namespace engine

namespace host {
template <result_print::ScopedEnum E>
void PrintTo(const E& e, std::ostream* os) {
    result_print::PrintNumber(e, os);
}
}  // namespace host
