// Percent-decoding as the URL parser and the route parser use it.
#include "platform/text/percent_decode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace orvan::text {
namespace {

TEST(PercentDecode, TwoHexDigitsMakeOneByteEverythingElseStays) {
    struct Case {
        std::string_view text;
        std::string decoded;
    };
    const Case cases[] = {
        {"", ""},
        {"plain/text", "plain/text"},
        {"a%2Fb", "a/b"},
        {"%e4%B8%AD", "中"},              // either case of hex digit
        {"%41%42%43", "ABC"},
        {"100%", "100%"},                 // nothing after the sign
        {"%4", "%4"},                     // one digit at the end
        {"%zz%4g", "%zz%4g"},             // not hex
        {"%%41", "%A"},                   // the first sign stays, the second decodes
        {"%2541", "%41"},                 // decoded once, not twice
        {"%00x", std::string("\0x", 2)},
        {"%FF", "\xFF"},                  // bytes, not necessarily UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(percent_decode(c.text), c.decoded) << c.text;
}

}  // namespace
}  // namespace orvan::text
