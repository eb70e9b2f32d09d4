// Replays every input the fuzzer once broke (tests/fuzz/regressions/) through
// both envelope readers, checking the fuzzer's properties; none may come back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/reader_properties.hpp"

namespace orvan::api {
namespace {

namespace fs = std::filesystem;

TEST(FuzzRegressions, SavedInputsKeepTheProperties) {
    const fs::path folder = fs::path(ORVAN_SOURCE_DIR) / "tests" / "fuzz" / "regressions";
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename() == ".gitkeep") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string input = buffer.str();
        // The fuzzer's first byte picks the reader; replay the text through both.
        const std::string_view text = input.empty() ? std::string_view{} : std::string_view(input).substr(1);
        EXPECT_EQ(fuzzing::check_envelope_reader(text), "") << entry.path().filename();
        EXPECT_EQ(fuzzing::check_page_reader(text), "") << entry.path().filename();
    }
}

TEST(FuzzRegressions, PropertyCheckerCatchesBrokenErrors) {
    EXPECT_TRUE(fuzzing::ends_with_position("expected value at line 1 column 0"));
    EXPECT_FALSE(fuzzing::ends_with_position("expected value"));
    EXPECT_FALSE(fuzzing::ends_with_position(" at line 1 column 2"));
    EXPECT_EQ(fuzzing::check_envelope_reader(R"({"code":0,"message":"","data":[1.0,-0,{"b":1,"a":"\u00e9"}]})"), "");
}

}  // namespace
}  // namespace orvan::api
