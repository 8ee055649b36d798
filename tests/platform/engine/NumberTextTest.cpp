// Number text the same on every platform: the shortest digits that read
// back as the same value, in std::to_chars' choice of notation, and a
// reader that takes exactly one decimal number.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "platform/engine/NumberText.h"

namespace fl::test {
namespace {

TEST(NumberTextTest, WritesTheShortestTextThatReadsBack) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},         {-0.0, "-0"},     {1, "1"},          {10, "10"},          {100, "100"},
      {2.5, "2.5"},     {-2.5, "-2.5"},   {0.1, "0.1"},      {0.3, "0.3"},        {1.0 / 3, "0.3333333333333333"},
      {1e20, "1e+20"},  {1e21, "1e+21"},  {123456, "123456"}, {1234567e3, "1234567000"},
      {0.001, "0.001"}, {0.0001, "1e-04"}, {1.5e-7, "1.5e-07"}, {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortestText(c.value), c.text) << c.text;

  EXPECT_EQ(ShortestText(0.1f), "0.1");
  EXPECT_EQ(ShortestText(16777216.0f), "16777216");
  EXPECT_EQ(ShortestText(3.4028235e38f), "3.4028235e+38");
  EXPECT_EQ(ShortestText(std::numeric_limits<double>::infinity()), "inf");
}

TEST(NumberTextTest, AgreesWithToCharsOnRandomValues) {
  // Where the standard library has the floating-point to_chars, the two
  // must write the same text, so stored values look alike on every build.
#if defined(__cpp_lib_to_chars) || (defined(__GLIBCXX__) && __GNUC__ >= 11)
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> exponent(-30, 30);
  for (int i = 0; i < 20000; ++i) {
    double d = std::pow(10.0, exponent(rng)) * ((rng() & 1) ? 1 : -1);
    if (i % 3 == 0) d = std::round(d * 1000) / 1000;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    ASSERT_EQ(ShortestText(d), std::string(buf, r.ptr));
    float f = static_cast<float>(d);
    r = std::to_chars(buf, buf + sizeof buf, f);
    ASSERT_EQ(ShortestText(f), std::string(buf, r.ptr));
  }
#else
  GTEST_SKIP() << "no floating-point to_chars here";
#endif
}

TEST(NumberTextTest, ReadsOneWholeDecimalNumber) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"0", true, 0},       {"42", true, 42},       {"-3.5", true, -3.5}, {".5", true, 0.5},
      {"5.", true, 5},      {"1e3", true, 1000},    {"2.5E-1", true, 0.25}, {"1e+2", true, 100},
      {"", false, 0},       {"-", false, 0},        {".", false, 0},      {"+1", false, 0},
      {" 1", false, 0},     {"1 ", false, 0},       {"1e", false, 0},     {"1e+", false, 0},
      {"0x10", false, 0},   {"inf", false, 0},      {"nan", false, 0},    {"1.2.3", false, 0},
      {"--1", false, 0},    {"1,5", false, 0},
  };
  for (const Case& c : cases) {
    double out = -99;
    EXPECT_EQ(ParseDecimal(c.text, &out), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(out, c.ok ? c.value : -99) << '"' << c.text << '"';
  }
}

TEST(NumberTextTest, ReadsCheckedNumbersToTheBitsStrtodGives) {
  // Levels and models are read through this and must mean what the
  // library's parser (strtod) makes of the same text, to the last bit:
  // halfway cases, long mantissas, subnormals, overflow and underflow too.
  auto bits = [](double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
  };
  auto same = [&](const std::string& text) {
    ASSERT_EQ(bits(CheckedDecimalValue(text)), bits(std::strtod(text.c_str(), nullptr))) << text;
  };
  for (const char* text :
       {"0", "-0", "0.0", "-0.0", "5.", ".5", "1", "0.1", "0.2750000059604645", "1.4900000095367432",
        "-0.11999999731779099", "9007199254740993", "9007199254740993.0000000000000001", "2.2250738585072011e-308",
        "2.2250738585072014e-308", "4.9406564584124654e-324", "2.4703282292062327e-324", "2.4703282292062328e-324",
        "1e-400", "-1e-400", "1e400", "-1e400", "1.7976931348623157e308", "1.7976931348623159e308",
        "123456789012345678901234567890", "0.000000000000000000000000000001234567890123456789", "7e22", "8.5e-5",
        "1E5", "1e+05", "3.14159265358979323846264338327950288419716939937510"})
    same(text);
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> exponent(-320, 308);
  for (int i = 0; i < 20000; ++i) {
    const double d = std::pow(10.0, exponent(rng)) * ((rng() & 1) ? 1 : -1);
    char buf[64];
    // The shortest digits, a float's digits (as the exporter writes them)
    // and seventeen, the most a double needs.
    std::snprintf(buf, sizeof buf, "%.17g", d);
    same(buf);
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(static_cast<float>(d)));
    same(buf);
    same(ShortestText(d));
  }
}

}  // namespace
}  // namespace fl::test
