#pragma once
// Decimal text of numbers, the same on every platform: the shortest digits
// that read back as the same value (2.5, 0.1, 1e+20), and a strict reader
// that takes a whole decimal number and nothing else. Written over the C
// library because not every standard library the game is built with has
// the floating-point std::to_chars / std::from_chars.
#include <string>
#include <string_view>

namespace fl {

// As std::to_chars without a format: the fewest digits that round-trip,
// fixed or scientific notation, whichever is shorter (fixed on a tie).
std::string ShortestText(double value);
std::string ShortestText(float value);

// [-]digits[.digits][e[+|-]digits] (or .digits), the whole text; no spaces,
// no '+' in front, no hexadecimal, infinity or NaN. False leaves *out alone.
bool ParseDecimal(std::string_view text, double* out);

// The value strtod reads from a decimal number's text that a reader has
// already checked (digits, a point, an exponent; no spaces). Where the
// standard library reads floating-point text itself, it does so a few times
// faster and, both rounding to the nearest double, to the same bits; a
// level's and a model's thousands of numbers are read here.
double CheckedDecimalValue(std::string_view text);

}  // namespace fl
