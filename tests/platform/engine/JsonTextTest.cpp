// JSON text: the quick reader and the library's parser must give the same
// document — the same kinds of number, the same bits — and, for text the
// quick reader leaves alone, the same verdict and the same located error.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/SceneLoader.h"

namespace fl::test {
namespace {

// Equal down to the kind of every value and the bits of every double
// (the library's own == takes 1, 1u and 1.0 for one another).
::testing::AssertionResult Same(const Json& a, const Json& b, const std::string& at = "") {
  // The kinds are compared first, so 1 against 1.0 fails here and the cases below may assume that
  // both sides hold the same kind.
  if (a.type() != b.type())
    return ::testing::AssertionFailure() << at << ": " << a.type_name() << " against " << b.type_name() << " ("
                                         << a.dump() << " / " << b.dump() << ")";
  switch (a.type()) {
    case Json::value_t::number_float: {
      double x = a.get<double>(), y = b.get<double>();
      // Comparing bytes tells 0.0 from -0.0, which == calls equal.
      if (std::memcmp(&x, &y, sizeof x) != 0)
        return ::testing::AssertionFailure() << at << ": " << a.dump() << " against " << b.dump();
      return ::testing::AssertionSuccess();
    }
    case Json::value_t::array:
      // Equal sizes are settled before the loop, which indexes both arrays by the length of the
      // first. Each level adds its index or name to the path, so a message can point at a place
      // such as "/objects/0/name".
      if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": array sizes differ";
      for (size_t i = 0; i < a.size(); ++i)
        if (auto r = Same(a[i], b[i], at + "/" + std::to_string(i)); !r) return r;
      return ::testing::AssertionSuccess();
    case Json::value_t::object: {
      if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": member counts differ";
      // Members are paired by position, not looked up by name. Only the first iterator is tested
      // for the end; the size check above keeps the second in range.
      for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia.key() != ib.key()) return ::testing::AssertionFailure() << at << ": '" << ia.key() << "' against '" << ib.key() << "'";
        if (auto r = Same(ia.value(), ib.value(), at + "/" + ia.key()); !r) return r;
      }
      return ::testing::AssertionSuccess();
    }
    default:
      // Integers, strings, booleans and null end up here, where the library's own comparison is
      // exact enough because the kinds already match.
      if (a != b) return ::testing::AssertionFailure() << at << ": " << a.dump() << " against " << b.dump();
      return ::testing::AssertionSuccess();
  }
}

// Both readers over one text: same verdict, same document or same error.
void ExpectBothRead(const std::string& text, const std::string& what) {
  Json quick, general;
  std::string quickError, generalError;
  bool quickOk = SceneLoader::ParseJsonText(text, &quick, &quickError);
  // The final false turns the quick reader off, so this call gives the library's own answer to
  // hold the first one against.
  bool generalOk = SceneLoader::ParseJsonText(text, &general, &generalError, false);
  // A failed ASSERT returns from this helper only, so the caller still goes on to its next text.
  ASSERT_EQ(quickOk, generalOk) << what << ": " << quickError << " / " << generalError;
  if (quickOk) EXPECT_TRUE(Same(quick, general)) << what;
  else EXPECT_EQ(quickError, generalError) << what;
}

TEST(JsonTextTest, EveryShippedFileReadsAsTheLibraryReadsIt) {
  size_t files = 0;
  for (const char* root : {FL_ASSETS_DIR, FL_TEST_FIXTURES_DIR})
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      // Folders and files of other kinds are passed over before the count, so the total below
      // stands for JSON files actually compared.
      if (!e.is_regular_file() || e.path().extension() != ".json") continue;
      // Binary mode hands over the bytes as they are on disk, with no line endings translated on
      // the way.
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      ExpectBothRead(ss.str(), e.path().string());
      ++files;
    }
  // A loop that found no files would compare nothing and pass, so a minimum count is asked for.
  EXPECT_GT(files, 50u) << "the asset folders were not found";
}

// The cases ask only for agreement, not for a particular verdict: "[01]" passes when both calls
// refuse it with the same error. The integer cases sit where the kind has to change:
// 18446744073709551615 is the largest unsigned 64-bit value, so one more no longer fits an
// integer, and neither does one below -9223372036854775808.
TEST(JsonTextTest, OddTextReadsAsTheLibraryReadsIt) {
  const struct {
    const char* what;
    // A std::string rather than a char pointer, because one case holds a NUL byte. That case
    // passes its length, 7, explicitly; otherwise the text would end after "[1,".
    std::string text;
  } cases[] = {
      {"every kind of value", R"({"a": [1, -2, 3.5, true, false, null, "s", {}, []], "b": {"c": {"d": [[]]}}})"},
      {"whitespace of every kind", " \t\r\n{ \"a\" :\t[ 1 ,\n2 ]\r\n} \n"},
      {"a name given twice keeps its last value", R"({"a": 1, "b": 2, "a": [3]})"},
      {"a name given twice, the second time inside", R"({"a": {"x": 1}, "a": {"y": 2}})"},
      {"the one-letter escapes", R"(["\"\\\/\b\f\n\r\t", "a\nb"])"},
      {"a unicode escape", R"(["caf\u00e9", "\ud83d\ude00"])"},
      {"a bad escape", R"(["\q"])"},
      {"text outside ASCII", "[\"caf\xc3\xa9\"]"},
      {"bytes that are not UTF-8", "[\"\xff\"]"},
      {"a byte-order mark", "\xef\xbb\xbf{}"},
      {"a control character inside a string", "[\"a\tb\"]"},
      {"zeros and signs", "[0, -0, 0.0, -0.0, 0e0, -0E-0, 1E+2, 1e-2]"},
      {"integers at the edges of the kinds",
       "[999999999999999999, -999999999999999999, 9223372036854775807, 9223372036854775808, "
       "-9223372036854775808, -9223372036854775809, 18446744073709551615, 18446744073709551616, "
       "123456789012345678901234567890]"},
      {"doubles that round", "[0.1, 0.30000000000000004, 1.7976931348623157e308, 4.9e-324, 1e-400, 2.2250738585072014e-308]"},
      {"a double longer than any the tools write", "[0." + std::string(80, '3') + "]"},
      {"a number too large for any kind", "[1e400]"},
      {"a negative number too large", "[-1e400]"},
      {"numbers the grammar refuses", "[01]"},
      {"a lone minus", "[-]"},
      {"a point with no digits after it", "[1.]"},
      {"an exponent with no digits", "[1e+]"},
      {"a leading plus", "[+1]"},
      {"a leading point", "[.5]"},
      {"a trailing comma in an array", "[1, 2,]"},
      {"a trailing comma in an object", R"({"a": 1,})"},
      {"a name that is not a string", "{a: 1}"},
      {"no colon", R"({"a" 1})"},
      {"text after the document", "{} {}"},
      {"nothing at all", ""},
      {"only whitespace", "  \n"},
      {"a cut-off string", R"(["abc)"},
      {"a cut-off object", R"({"a": )"},
      {"a cut-off literal", "[tru"},
      {"a misspelt literal", "[nul1]"},
      {"a comment", "[1 /* one */]"},
      {"a NUL byte", std::string("[1,\0 2]", 7)},
      {"nested as deep as allowed", std::string(200, '[') + std::string(200, ']')},
      {"nested one deeper", std::string(201, '[') + std::string(201, ']')},
      {"objects nested one deeper", [] {
         // Builds 201 nested objects around a single 1, one level more than the 200 that the array
         // case gives as the limit. Objects get their own case because the array cases never nest
         // one.
         std::string s;
         for (int i = 0; i < 201; ++i) s += "{\"a\":";
         s += "1";
         for (int i = 0; i < 201; ++i) s += "}";
         return s;
       }()},
  };
  for (const auto& c : cases) ExpectBothRead(c.text, c.what);
}

}  // namespace
}  // namespace fl::test
