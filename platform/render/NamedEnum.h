#pragma once
// Scene files name enum values by word ("Sphere") or by number (1).
#include <initializer_list>

#include "platform/engine/Reflection.h"

namespace fl {

// Index of the word in `names`, or the number itself when it is in range.
bool ReadNamedEnum(const Json& j, std::initializer_list<const char*> names, int* out, LoadContext& ctx);

#define FL_NAMED_ENUM_CODEC(E, ...)                                               \
  template <>                                                                     \
  struct Codec<E> {                                                               \
    static bool Read(E& out, const Json& j, LoadContext& ctx) {                   \
      int v = 0;                                                                  \
      if (!ReadNamedEnum(j, {__VA_ARGS__}, &v, ctx)) return false;                \
      out = static_cast<E>(v);                                                    \
      return true;                                                                \
    }                                                                             \
  };

}  // namespace fl
