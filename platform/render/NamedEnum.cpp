/*
 * Resolves a JSON enum value, an integer or an exact, case-sensitive word, to a position in the
 * caller's list, writing `out` only on success.
 */
#include "platform/render/NamedEnum.h"

#include <string>

namespace fl {

bool ReadNamedEnum(const Json& j, std::initializer_list<const char*> names, int* out, LoadContext& ctx) {
  int count = static_cast<int>(names.size());
  if (j.is_number_integer()) {
    int v = j.get<int>();
    // With three names, 0 to 2 pass and 3 fails.
    if (v < 0 || v >= count) return ctx.Fail("value " + std::to_string(v) + " is out of range");
    *out = v;
    return true;
  }
  std::string words;
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    int i = 0;
    for (const char* n : names) {
      if (s == n) {
        *out = i;
        return true;
      }
      ++i;
    }
  }
  // Unknown words end up here, as do other JSON types such as 1.5 or null.
  for (const char* n : names) words += (words.empty() ? "" : ", ") + std::string(n);
  return ctx.Fail("expected one of " + words);
}

}  // namespace fl
