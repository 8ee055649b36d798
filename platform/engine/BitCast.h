#pragma once
// std::bit_cast under a name every standard library the game is built with
// has: the browser toolchain's library predates <bit>'s bit_cast, while its
// compiler has the builtin that the standard one is made of.
#include <type_traits>

namespace fl {

template <class To, class From>
constexpr To BitCast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
  return __builtin_bit_cast(To, from);
}

}  // namespace fl
