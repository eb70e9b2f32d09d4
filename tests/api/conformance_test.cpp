// The public JSON conformance suite, each document read as the `data` of an
// envelope after the UTF-8 decoding the request core applies to every body.
//
// y_ files must be accepted and n_ files rejected with one of the reader's
// syntax errors. No n_ file is accepted after the decoding: those whose fault
// is a byte that is not UTF-8 (n_array_invalid_utf8, n_structure_single_eacute,
// n_number_invalid-utf-8-in-int, ...) turn it into U+FFFD, which is no JSON
// token either. No verdict changes because of the wrapping, but documents that
// are only invalid as a whole report a different fault inside it: trailing
// garbage after a complete value ("1]", "{} x") meets the envelope's "expected
// `,` or `}`" instead of "trailing characters", an unclosed array ("[1") meets
// the envelope's closing brace ("expected `,` or `]`") instead of the end of
// the text, and one closing brace too many ("{}}") closes the envelope early
// and leaves "trailing characters".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "api/records/envelope.hpp"
#include "api/json/json_value.hpp"
#include "platform/text/utf8_lossy.hpp"

namespace orvan::api {
namespace {

namespace fs = std::filesystem;

// ORVAN_TESTDATA_DIR must be defined at compile time. The suite's parsing cases lie under
// test_parsing and its transform cases under test_transform.
const fs::path kSuite = fs::path(ORVAN_TESTDATA_DIR) / "JSONTestSuite";

// Binary mode hands over the file's bytes untranslated, so invalid UTF-8, byte-order marks and
// line endings reach the decoder as stored.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The file is decoded first, which turns any bad byte into U+FFFD, and then spliced in as the
// value of data. Every error position therefore refers to the wrapped text, where first-line
// columns start after the 30-character prefix {"code":0,"message":"","data":.
std::expected<Wrap, std::string> read_as_data(const fs::path& path) {
    const std::string text = orvan::text::decode_utf8_lossy(read_file(path));
    return read_envelope(std::string(R"({"code":0,"message":"","data":)") + text + "}");
}

// The error without its position suffix.
std::string error_kind(const std::string& error) { return error.substr(0, error.rfind(" at line ")); }

// Lists only the direct entries of test_parsing. Sorting gives the same order of files, and so of
// failure messages, on every run, since directory iteration has no fixed order.
std::vector<fs::path> files_with_prefix(std::string_view prefix) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kSuite / "test_parsing")) {
        if (entry.path().filename().string().starts_with(prefix)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The reader's syntax-error kinds, compared with error_kind's output. An n_ file rejected with a
// type or missing-field error instead would fail the check in the n_ test.
const std::set<std::string> kSyntaxErrors = {
    "EOF while parsing a list", "EOF while parsing an object", "EOF while parsing a string",
    "EOF while parsing a value", "expected `:`", "expected `,` or `]`", "expected `,` or `}`", "expected ident",
    "expected value", "expected `\"`", "invalid escape", "invalid number", "number out of range",
    "invalid unicode code point", "control character (\\u0000-\\u001F) found while parsing a string",
    "key must be a string", "lone leading surrogate in hex escape", "trailing comma", "trailing characters",
    "unexpected end of hex escape", "recursion limit exceeded",
};

// The lower bounds on file counts keep the loops below from passing with nothing to check, as a
// loop over an empty or partial suite directory would succeed vacuously.
TEST(Conformance, SuiteIsPresent) {
    ASSERT_TRUE(fs::is_directory(kSuite / "test_parsing")) << kSuite;
    EXPECT_GT(files_with_prefix("y_").size(), 90u);
    EXPECT_GT(files_with_prefix("n_").size(), 180u);
}

// The error text is read only when the result holds one; on acceptance the message part is empty.
TEST(Conformance, EveryYFileIsAccepted) {
    for (const auto& path : files_with_prefix("y_")) {
        const auto wrap = read_as_data(path);
        EXPECT_TRUE(wrap.has_value()) << path.filename() << ": " << (wrap ? "" : wrap.error());
    }
}

// ASSERT_FALSE ends the test at the first accepted file, so error() is reached only on a rejected
// one. Each rejection must name a known syntax kind and carry a position.
TEST(Conformance, EveryNFileIsRejectedWithASyntaxError) {
    for (const auto& path : files_with_prefix("n_")) {
        const auto wrap = read_as_data(path);
        ASSERT_FALSE(wrap.has_value()) << path.filename();
        EXPECT_TRUE(kSyntaxErrors.contains(error_kind(wrap.error()))) << path.filename() << ": " << wrap.error();
        EXPECT_NE(wrap.error().find(" at line "), std::string::npos) << path.filename();
    }
}

// Pins the fault the wrapped text reports for each listed file. Beyond the cases named at the top,
// 100000 opening brackets stop at the nesting limit. An empty document, a lone space, or a
// byte-order mark with nothing after it leaves a brace or a non-JSON character where data's value
// must start, hence "expected value".
TEST(Conformance, WholeDocumentFaultsInsideTheEnvelope) {
    const std::map<std::string, std::string> expected = {
        {"n_structure_close_unopened_array.json", "expected `,` or `}`"},
        {"n_structure_object_followed_by_closing_object.json", "trailing characters"},
        {"n_structure_trailing_#.json", "expected `,` or `}`"},
        {"n_structure_array_trailing_garbage.json", "expected `,` or `}`"},
        {"n_structure_unclosed_array.json", "expected `,` or `]`"},
        {"n_structure_100000_opening_arrays.json", "recursion limit exceeded"},
        {"n_structure_no_data.json", "expected value"},
        {"n_structure_UTF8_BOM_no_data.json", "expected value"},
        {"n_single_space.json", "expected value"},
    };
    for (const auto& [name, kind] : expected) {
        const auto wrap = read_as_data(kSuite / "test_parsing" / name);
        ASSERT_FALSE(wrap.has_value()) << name;
        EXPECT_EQ(error_kind(wrap.error()), kind) << name << ": " << wrap.error();
    }
}

// Files whose outcome the JSON specification leaves to the reader, each pinned to acceptance or to
// one error kind. Surrogate escapes are rejected, huge exponents give an out-of-range error while
// tiny ones underflow to zero, and integers beyond 64 bits are read as floats.
TEST(Conformance, ImplementationDefinedFilesArePinned) {
    const std::string accepted = "accepted";
    const std::map<std::string, std::string> expected = {
        {"i_number_double_huge_neg_exp.json", accepted},  // underflows to 0.0
        {"i_number_huge_exp.json", "number out of range"},
        {"i_number_neg_int_huge_exp.json", "number out of range"},
        {"i_number_pos_double_huge_exp.json", "number out of range"},
        {"i_number_real_neg_overflow.json", "number out of range"},
        {"i_number_real_pos_overflow.json", "number out of range"},
        {"i_number_real_underflow.json", accepted},
        {"i_number_too_big_neg_int.json", accepted},  // beyond 64 bits: a float
        {"i_number_too_big_pos_int.json", accepted},
        {"i_number_very_big_negative_int.json", accepted},
        {"i_object_key_lone_2nd_surrogate.json", "lone leading surrogate in hex escape"},
        {"i_string_1st_surrogate_but_2nd_missing.json", "unexpected end of hex escape"},
        {"i_string_1st_valid_surrogate_2nd_invalid.json", "lone leading surrogate in hex escape"},
        {"i_string_incomplete_surrogate_and_escape_valid.json", "unexpected end of hex escape"},
        {"i_string_incomplete_surrogate_pair.json", "lone leading surrogate in hex escape"},
        {"i_string_incomplete_surrogates_escape_valid.json", "lone leading surrogate in hex escape"},
        {"i_string_invalid_lonely_surrogate.json", "unexpected end of hex escape"},
        {"i_string_invalid_surrogate.json", "unexpected end of hex escape"},
        {"i_string_inverted_surrogates_U+1D11E.json", "lone leading surrogate in hex escape"},
        {"i_string_lone_second_surrogate.json", "lone leading surrogate in hex escape"},
        // Bytes that are not UTF-8 become U+FFFD inside the string.
        {"i_string_UTF-8_invalid_sequence.json", accepted},
        {"i_string_UTF8_surrogate_U+D800.json", accepted},
        {"i_string_invalid_utf-8.json", accepted},
        {"i_string_iso_latin_1.json", accepted},
        {"i_string_lone_utf8_continuation_byte.json", accepted},
        {"i_string_not_in_unicode_range.json", accepted},
        {"i_string_overlong_sequence_2_bytes.json", accepted},
        {"i_string_overlong_sequence_6_bytes.json", accepted},
        {"i_string_overlong_sequence_6_bytes_null.json", accepted},
        {"i_string_truncated-utf-8.json", accepted},
        // UTF-16 text and byte-order marks are no JSON here.
        {"i_string_UTF-16LE_with_BOM.json", "expected value"},
        {"i_string_utf16BE_no_BOM.json", "expected value"},
        {"i_string_utf16LE_no_BOM.json", "expected value"},
        {"i_structure_UTF-8_BOM_empty_object.json", "expected value"},
        {"i_structure_500_nested_arrays.json", "recursion limit exceeded"},
    };
    const auto files = files_with_prefix("i_");
    // Equal sizes, together with the lookup below finding every file, mean the map names exactly
    // the suite's i_ files. A new file fails the lookup, and a stale entry breaks the count.
    EXPECT_EQ(files.size(), expected.size());
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        const auto it = expected.find(name);
        ASSERT_NE(it, expected.end()) << "no pinned outcome for " << name;
        const auto wrap = read_as_data(path);
        // Success is mapped to the same "accepted" text the table uses, so one comparison covers
        // both outcomes.
        EXPECT_EQ(wrap ? accepted : error_kind(wrap.error()), it->second) << name;
    }
}

// Numbers land in one of three forms. A non-negative integer that fits becomes uint64, a negative
// one that fits becomes int64, and the rest become double. So -9223372036854775808 stays an
// integer, while -9223372036854775809, 1.0 and 1e6 are doubles.
TEST(Conformance, TransformNumbersLandInTheirForm) {
    enum class Form { unsigned_integer, negative_integer, floating };
    struct Case {
        std::string_view file;
        Form form;
        double approximately;
    };
    // Each value is compared after conversion to double, which rounds large integers:
    // 9223372036854775807 and 9223372036854775808 both convert to 2^63, so this check alone cannot
    // tell them apart.
    for (const auto& [file, form, approximately] : {
             Case{"number_-9223372036854775808.json", Form::negative_integer, -9223372036854775808.0},
             Case{"number_-9223372036854775809.json", Form::floating, -9223372036854775809.0},
             Case{"number_1.0.json", Form::floating, 1.0},
             Case{"number_1.000000000000000005.json", Form::floating, 1.0},
             Case{"number_1000000000000000.json", Form::unsigned_integer, 1e15},
             Case{"number_10000000000000000999.json", Form::unsigned_integer, 1e19},
             Case{"number_1e-999.json", Form::floating, 0.0},
             Case{"number_1e6.json", Form::floating, 1e6},
             Case{"number_9223372036854775807.json", Form::unsigned_integer, 9223372036854775807.0},
             Case{"number_9223372036854775808.json", Form::unsigned_integer, 9223372036854775808.0},
         }) {
        const auto wrap = read_as_data(kSuite / "test_transform" / file);
        ASSERT_TRUE(wrap && wrap->data) << file;
        // Each transform file holds its number as the only element of a top-level array.
        const auto& number = wrap->data->get_if<json::Array>()->at(0);
        switch (form) {
            case Form::unsigned_integer:
                ASSERT_TRUE(number.is<std::uint64_t>()) << file;
                EXPECT_EQ(static_cast<double>(*number.get_if<std::uint64_t>()), approximately) << file;
                break;
            case Form::negative_integer:
                ASSERT_TRUE(number.is<std::int64_t>()) << file;
                EXPECT_EQ(static_cast<double>(*number.get_if<std::int64_t>()), approximately) << file;
                break;
            case Form::floating:
                ASSERT_TRUE(number.is<double>()) << file;
                EXPECT_EQ(*number.get_if<double>(), approximately) << file;
                break;
        }
    }
    // Conversion to double hides the low digits, so the one integer past 2^63 is also compared
    // exactly as uint64.
    const auto exact = read_as_data(kSuite / "test_transform" / "number_10000000000000000999.json");
    EXPECT_EQ(*exact->data->get_if<json::Array>()->at(0).get_if<std::uint64_t>(), 10000000000000000999u);
}

TEST(Conformance, TransformObjectsAndStrings) {
    auto data = [](std::string_view file) { return read_as_data(kSuite / "test_transform" / file); };
    // A repeated key inside data leaves a single entry rather than an error, as the object form in
    // envelope_test also shows. A repeated envelope member, by contrast, is rejected.
    EXPECT_EQ(*data("object_same_key_different_values.json")->data,
              (json::Value{json::Object{{"a", json::Value{std::uint64_t{2}}}}}));
    const auto unclear = data("object_same_key_unclear_values.json");
    ASSERT_TRUE(unclear);
    EXPECT_TRUE(std::signbit(*unclear->data->find("a")->get_if<double>()));  // the last, -0
    // Keys are compared byte for byte with no Unicode normalization, so composed and decomposed
    // spellings stay two keys.
    EXPECT_EQ(data("object_key_nfc_nfd.json")->data->get_if<json::Object>()->size(), 2u);
    // The escaped NUL becomes a real zero byte inside the string, so the expected string is built
    // with an explicit length of 3.
    EXPECT_EQ(*data("string_with_escaped_NULL.json")->data,
              (json::Value{json::Array{json::Value{std::string("A\0B", 3)}}}));
    EXPECT_EQ(error_kind(data("string_1_escaped_invalid_codepoint.json").error()), "unexpected end of hex escape");
    EXPECT_EQ(error_kind(data("string_2_escaped_invalid_codepoints.json").error()),
              "lone leading surrogate in hex escape");
    // A UTF-8 encoded surrogate is no UTF-8: each of its bytes becomes U+FFFD.
    EXPECT_EQ(*data("string_1_invalid_codepoint.json")->data,
              (json::Value{json::Array{json::Value{"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}}}));
}

}  // namespace
}  // namespace orvan::api
