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

// gtest finds PrintTo by argument-dependent lookup: one in each layer's
// namespace.
#define A7_RESULTS_PRINT_AS_NUMBERS(layer)                 \
    namespace layer {                                      \
    template <result_print::ScopedEnum E>                  \
    void PrintTo(const E& e, std::ostream* os) {           \
        result_print::PrintNumber(e, os);                  \
    }                                                      \
    }

A7_RESULTS_PRINT_AS_NUMBERS(cable)
A7_RESULTS_PRINT_AS_NUMBERS(engine)
A7_RESULTS_PRINT_AS_NUMBERS(host)

#undef A7_RESULTS_PRINT_AS_NUMBERS
