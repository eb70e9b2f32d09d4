// The base URL from "ORVAN_API" or the built-in default.
#include "api/client/base_url.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "support/scoped_environment.hpp"

namespace orvan::api {
namespace {

// Each case starts with "ORVAN_API" unset and ends with it as it was.
class BaseUrlTest : public ::testing::Test {
protected:
    orvan::testing::ScopedBaseUrl variable{std::nullopt};
};

TEST_F(BaseUrlTest, UnsetGivesTheDefault) {
    EXPECT_EQ(base_url(), "https://orvan.example");
    EXPECT_EQ(base_url(), kDefaultBaseUrl);
}

TEST_F(BaseUrlTest, ValueIsReturnedUnchanged) {
    const char* const values[] = {
        "http://127.0.0.1:8080",
        "https://api.example/",          // trailing slash kept
        "  https://api.example  ",       // spaces kept
        "",                              // empty stays empty
        "not a url",
        "https://例子.example",          // UTF-8 is fine
    };
    for (const char* value : values) {
        variable.set(value);
        EXPECT_EQ(base_url(), value) << '"' << value << '"';
    }
}

TEST_F(BaseUrlTest, InvalidUtf8GivesTheDefault) {
    for (const char* value : {"\xff", "https://\xff\xfe.example", "http://a\xe4\xb8", "\xc0\xaf"}) {
        variable.set(value);
        EXPECT_EQ(base_url(), "https://orvan.example");
    }
}

TEST_F(BaseUrlTest, ReadAtEveryCall) {
    variable.set("http://first");
    EXPECT_EQ(base_url(), "http://first");
    variable.set("http://second");
    EXPECT_EQ(base_url(), "http://second");
    variable.set(std::nullopt);
    EXPECT_EQ(base_url(), "https://orvan.example");
}

}  // namespace
}  // namespace orvan::api
