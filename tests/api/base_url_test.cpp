// The base URL from "ORVAN_API" or the built-in default.
#include "api/client/base_url.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace orvan::api {
namespace {

class BaseUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* value = std::getenv("ORVAN_API")) saved_ = value;
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("ORVAN_API", saved_->c_str(), 1);
        } else {
            ::unsetenv("ORVAN_API");
        }
    }

private:
    std::optional<std::string> saved_;
};

TEST_F(BaseUrlTest, UnsetGivesTheDefault) {
    ::unsetenv("ORVAN_API");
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
        ::setenv("ORVAN_API", value, 1);
        EXPECT_EQ(base_url(), value) << '"' << value << '"';
    }
}

TEST_F(BaseUrlTest, InvalidUtf8GivesTheDefault) {
    for (const char* value : {"\xff", "https://\xff\xfe.example", "http://a\xe4\xb8", "\xc0\xaf"}) {
        ::setenv("ORVAN_API", value, 1);
        EXPECT_EQ(base_url(), "https://orvan.example");
    }
}

TEST_F(BaseUrlTest, ReadAtEveryCall) {
    ::setenv("ORVAN_API", "http://first", 1);
    EXPECT_EQ(base_url(), "http://first");
    ::setenv("ORVAN_API", "http://second", 1);
    EXPECT_EQ(base_url(), "http://second");
    ::unsetenv("ORVAN_API");
    EXPECT_EQ(base_url(), "https://orvan.example");
}

}  // namespace
}  // namespace orvan::api
