/*
 * Turns a float or double into its shortest round-trip text, and checks and reads decimal text
 * back. Shortest prints with more and more digits until the text reads back as the same value,
 * then builds both notations from those digits and keeps the shorter. ParseDecimal walks the whole
 * text before converting it, because strtod alone would also take leading spaces, hexadecimal,
 * infinity and a number with other text after it.
 */
#include "platform/engine/NumberText.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fl {
namespace {

template <class F>
F ReadBack(const char* text) {
  // Read in the type's own precision: 0.1f is not the double 0.1, so a comparison in double would
  // refuse "1e-01" for it.
  if constexpr (sizeof(F) == sizeof(float)) return std::strtof(text, nullptr);
  else return std::strtod(text, nullptr);
}

template <class F>
std::string Shortest(F value, int maxDigits) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return std::signbit(value) ? "-0" : "0";

  // "%.*e" gives d.ddde±xx with exactly `digits` significant digits.
  char buf[64];
  int digits = 1;
  for (;; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, static_cast<double>(value));
    // 2.5 fails with one digit and stops at "2.5e+00". maxDigits, 9 for a float and 17 for a
    // double, is enough for any value and ends the loop.
    if (digits >= maxDigits || ReadBack<F>(buf) == value) break;
  }
  const char* p = buf;
  std::string sign;
  if (*p == '-') {
    sign = "-";
    ++p;
  }
  std::string mantissa;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') mantissa += *p;
  const int exponent = std::atoi(p + 1);
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  const int n = static_cast<int>(mantissa.size());

  std::string fixed;
  if (exponent >= 0) {
    // No digit falls after the point: 1500 has mantissa 15 and exponent 3, so 2 <= 4.
    if (n <= exponent + 1) {
      // A whole number is written with its exact digits, not the shortest
      // ones padded with zeros (to_chars writes 2^70 as 1180591620717411303424).
      char whole[400];
      std::snprintf(whole, sizeof whole, "%.0f", std::fabs(static_cast<double>(value)));
      fixed = whole;
    }
    else fixed = mantissa.substr(0, exponent + 1) + "." + mantissa.substr(exponent + 1);
  } else {
    // 0.05 has exponent -2, so one zero goes between the point and the 5.
    fixed = "0." + std::string(-exponent - 1, '0') + mantissa;
  }

  std::string scientific = mantissa.substr(0, 1);
  if (n > 1) scientific += "." + mantissa.substr(1);
  char e[16];
  std::snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  scientific += e;

  // 100000 becomes 1e+05, 5 characters against 6; 0.001 ties with 1e-03 and stays fixed.
  return sign + (scientific.size() < fixed.size() ? scientific : fixed);
}

// Moves *i past a run of digits and returns false when there was none, which is how the caller
// tells "." from ".5".
bool Digits(std::string_view s, size_t* i) {
  size_t start = *i;
  while (*i < s.size() && std::isdigit(static_cast<unsigned char>(s[*i]))) ++*i;
  return *i > start;
}

}  // namespace

std::string ShortestText(double value) { return Shortest(value, 17); }
std::string ShortestText(float value) { return Shortest(value, 9); }

bool ParseDecimal(std::string_view text, double* out) {
  size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  bool whole = Digits(text, &i);
  bool fraction = false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    fraction = Digits(text, &i);
  }
  if (!whole && !fraction) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!Digits(text, &i)) return false;
  }
  // Leftover text, such as the x in "1x", is refused here before *out is written.
  if (i != text.size()) return false;
  *out = CheckedDecimalValue(text);
  return true;
}

double CheckedDecimalValue(std::string_view text) {
  const char* const first = text.data();
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  const char* const last = first + text.size();
  double value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  // Without the test on end, text read only in part would pass as a full number.
  if (ec == std::errc() && end == last) return value;
  // Out of range (an overflow, an underflow to zero): strtod says what.
#endif
  // Copied so that strtod stops where the number ends.
  char buf[64];
  // Strictly less, to leave room for the closing zero: 63 characters still fit.
  if (text.size() < sizeof buf) {
    std::memcpy(buf, first, text.size());
    buf[text.size()] = 0;
    return std::strtod(buf, nullptr);
  }
  std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

}  // namespace fl
