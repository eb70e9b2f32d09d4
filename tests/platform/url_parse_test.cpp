// The URL parser against the WHATWG rules: each expected serialisation
// below is what a browser's URL parser gives for the input.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/http/punycode.hpp"
#include "platform/http/url.hpp"

using namespace std::string_view_literals;
using orvan::http::parse_url;

namespace {

constexpr std::optional<std::string_view> kFails = std::nullopt;

struct UrlCase {
    std::string_view input;
    std::optional<std::string_view> href;
};

constexpr UrlCase kCases[] = {
    // Schemes, hosts and default ports.
    {"http://example.com"sv, "http://example.com/"sv},
    {"HTTP://EXAMPLE.COM/Path"sv, "http://example.com/Path"sv},
    {"HtTpS://Example.Com:443/"sv, "https://example.com/"sv},
    {"http://example.com:80/"sv, "http://example.com/"sv},
    {"https://example.com:80/"sv, "https://example.com:80/"sv},
    {"http://example.com:8080/"sv, "http://example.com:8080/"sv},
    {"http://example.com:0080/x"sv, "http://example.com/x"sv},
    {"http://example.com:/x"sv, "http://example.com/x"sv},
    {"ws://example.com:80/"sv, "ws://example.com/"sv},
    {"wss://example.com:443/chat"sv, "wss://example.com/chat"sv},
    {"ftp://example.com:21/file"sv, "ftp://example.com/file"sv},
    {"http://example.com:65535/"sv, "http://example.com:65535/"sv},
    {"http://example.com:65536/"sv, kFails},
    {"http://example.com:8a/"sv, kFails},
    // Stripping and removal of tabs and newlines; backslashes and missing slashes.
    {"  http://example.com/  "sv, "http://example.com/"sv},
    {"\t\nhttp://exa\tmple.com/a\nb\r"sv, "http://example.com/ab"sv},
    {"http:\\\\example.com\\a\\b"sv, "http://example.com/a/b"sv},
    {"http:example.com/x"sv, "http://example.com/x"sv},
    {"http:/example.com/x"sv, "http://example.com/x"sv},
    {"http:///example.com/x"sv, "http://example.com/x"sv},
    // Dot segments, also percent-encoded.
    {"http://example.com/a/./b/../c"sv, "http://example.com/a/c"sv},
    {"http://example.com/a/%2e/b/%2E%2E/c"sv, "http://example.com/a/c"sv},
    {"http://example.com/a/.%2e/b"sv, "http://example.com/b"sv},
    {"http://example.com/a/b/.."sv, "http://example.com/a/"sv},
    {"http://example.com/a/b/."sv, "http://example.com/a/b/"sv},
    {"http://example.com/.."sv, "http://example.com/"sv},
    {"http://example.com//api/health"sv, "http://example.com//api/health"sv},
    // Percent-encoding of path, query and fragment.
    {"http://example.com/a b/c\"d<e>f`g{h}i"sv, "http://example.com/a%20b/c%22d%3Ce%3Ef%60g%7Bh%7Di"sv},
    {"http://example.com/a^b|c"sv, "http://example.com/a^b|c"sv},
    {"http://example.com/?q=a b&r=\"'<>`"sv, "http://example.com/?q=a%20b&r=%22%27%3C%3E`"sv},
    {"ws://example.com/?q='"sv, "ws://example.com/?q=%27"sv},
    {"foo://example.com/?q='"sv, "foo://example.com/?q='"sv},
    {"http://example.com/#a b\"<>`c"sv, "http://example.com/#a%20b%22%3C%3E%60c"sv},
    {"http://example.com/#x#y"sv, "http://example.com/#x#y"sv},
    {"http://example.com/é?é#é"sv, "http://example.com/%C3%A9?%C3%A9#%C3%A9"sv},
    {"http://example.com/%zz%41"sv, "http://example.com/%zz%41"sv},
    // Credentials.
    {"http://user:pa ss@example.com/"sv, "http://user:pa%20ss@example.com/"sv},
    {"http://us@er:p@ss:w@example.com/"sv, "http://us%40er:p%40ss%3Aw@example.com/"sv},
    {"http://@example.com/"sv, "http://example.com/"sv},
    {"http://:@example.com/"sv, "http://example.com/"sv},
    {"http://user@/x"sv, kFails},
    {"http://user:@example.com/"sv, "http://user@example.com/"sv},
    {"http://:pass@example.com/"sv, "http://:pass@example.com/"sv},
    {"http://u[]^|;=@example.com/"sv, "http://u%5B%5D%5E%7C%3B%3D@example.com/"sv},
    // IPv4 in decimal, hex and octal forms.
    {"http://0x7f.1/"sv, "http://127.0.0.1/"sv},
    {"http://0x7F.0.0.1/"sv, "http://127.0.0.1/"sv},
    {"http://127.1/"sv, "http://127.0.0.1/"sv},
    {"http://2130706433/"sv, "http://127.0.0.1/"sv},
    {"http://017700000001/"sv, "http://127.0.0.1/"sv},
    {"http://0177.0.0.1/"sv, "http://127.0.0.1/"sv},
    {"http://127.0.0.1./"sv, "http://127.0.0.1/"sv},
    {"http://4294967295/"sv, "http://255.255.255.255/"sv},
    {"http://4294967296/"sv, kFails},
    {"http://256.0.0.1/"sv, kFails},
    {"http://1.2.3.4.5/"sv, kFails},
    {"http://09/"sv, kFails},
    {"http://0x/"sv, "http://0.0.0.0/"sv},
    {"http://1.2.3.0x/"sv, "http://1.2.3.0/"sv},
    {"http://foo.09/"sv, kFails},
    {"http://foo.0x/"sv, kFails},
    {"http://a.b.c.4294967295/"sv, kFails},
    // IPv6.
    {"http://[::1]/"sv, "http://[::1]/"sv},
    {"http://[0:0:0:0:0:0:0:1]:8080/"sv, "http://[::1]:8080/"sv},
    {"http://[1:0:0:2::3:0]/"sv, "http://[1::2:0:0:3:0]/"sv},
    {"http://[2001:DB8::1]/"sv, "http://[2001:db8::1]/"sv},
    {"http://[::ffff:127.0.0.1]/"sv, "http://[::ffff:7f00:1]/"sv},
    {"http://[::127.0.0.1]/"sv, "http://[::7f00:1]/"sv},
    {"http://[1::2::3]/"sv, kFails},
    {"http://[::1/"sv, kFails},
    {"http://[:1]/"sv, kFails},
    {"http://[1:2:3:4:5:6:7:8:9]/"sv, kFails},
    {"http://[1:2:3:4:5:6:7]/"sv, kFails},
    {"http://[1:2:3:4:5:6:1.2.3.4]/"sv, "http://[1:2:3:4:5:6:102:304]/"sv},
    {"http://[1:2:3:4:5:6:7:1.2.3.4]/"sv, kFails},
    {"http://[::1.2.3]/"sv, kFails},
    {"http://[::01.2.3.4]/"sv, kFails},
    // Domains: forbidden characters, percent-decoding, case.
    {"http://a b/"sv, kFails},
    {"http://a<b/"sv, kFails},
    {"http://a%20b/"sv, kFails},
    {"http://%41.com/"sv, "http://a.com/"sv},
    {"http://%zz/"sv, kFails},
    {"http://a%00b/"sv, kFails},
    {"http://example.com./"sv, "http://example.com./"sv},
    {"http://a..b/"sv, "http://a..b/"sv},
    {"http://EXAMPLE.com/"sv, "http://example.com/"sv},
    // Internationalised domains.
    {"http://ÉXAMPLE.com/"sv, "http://xn--xample-9ua.com/"sv},
    {"http://bücher.de/"sv, "http://xn--bcher-kva.de/"sv},
    {"http://BÜCHER.de/"sv, "http://xn--bcher-kva.de/"sv},
    {"http://xn--bcher-kva.de/"sv, "http://xn--bcher-kva.de/"sv},
    {"http://XN--BCHER-KVA.de/"sv, "http://xn--bcher-kva.de/"sv},
    {"http://xn--/"sv, kFails},
    {"http://xn--a/"sv, kFails},
    {"http://xn--abc-/"sv, "http://xn--abc-/"sv},
    {"http://ΑΒΓ.gr/"sv, "http://xn--mxacd.gr/"sv},
    {"http://ς.gr/"sv, "http://xn--3xa.gr/"sv},
    {"http://а.ру/"sv, "http://xn--80a.xn--p1ag/"sv},
    {"http://日本語.jp/"sv, "http://xn--wgv71a119e.jp/"sv},
    {"http://ＡＢＣ.com/"sv, "http://abc.com/"sv},
    {"http://a。b/"sv, "http://a.b/"sv},
    {"http://a%C2%ADb/"sv, "http://ab/"sv},
    {"http://%C2%AD/"sv, kFails},
    {"http://%E2%80%8B/"sv, kFails},
    {"http://💩.la/"sv, "http://xn--ls8h.la/"sv},
    {"http://ĲK/"sv, "http://ijk/"sv},
    {"http://a$b/"sv, "http://a$b/"sv},
    {"http://a_b!/"sv, "http://a_b!/"sv},
    {"http://a*b/"sv, "http://a*b/"sv},
    // Empty and missing hosts.
    {"http://"sv, kFails},
    {"http:"sv, kFails},
    {"http://?"sv, kFails},
    {"http://#"sv, kFails},
    {"https://:443/"sv, kFails},
    // file URLs.
    {"file:///etc/passwd"sv, "file:///etc/passwd"sv},
    {"file://localhost/etc/x"sv, "file:///etc/x"sv},
    {"file://LOCALHOST/etc/x"sv, "file:///etc/x"sv},
    {"file://host/share/x"sv, "file://host/share/x"sv},
    {"file:/x"sv, "file:///x"sv},
    {"file:x"sv, "file:///x"sv},
    {"file:C|/x"sv, "file:///C:/x"sv},
    {"file:///C|/a/../.."sv, "file:///C:/"sv},
    {"file://C:/x"sv, "file:///C:/x"sv},
    {"file:///C:/../x"sv, "file:///C:/x"sv},
    {"file://host/C|/x"sv, "file://host/C:/x"sv},
    {"file:\\\\server\\x"sv, "file://server/x"sv},
    // Non-special schemes.
    {"mailto:x@y.com"sv, "mailto:x@y.com"sv},
    {"mailto:x y?z"sv, "mailto:x y?z"sv},
    {"MAILTO:Someone@Example.com"sv, "mailto:Someone@Example.com"sv},
    {"foo:/x/../y"sv, "foo:/y"sv},
    {"foo:/.//p"sv, "foo:/.//p"sv},
    {"foo://h/x"sv, "foo://h/x"sv},
    {"foo://H/x"sv, "foo://H/x"sv},
    {"foo://h:99/x"sv, "foo://h:99/x"sv},
    {"foo://h:/x"sv, "foo://h/x"sv},
    {"foo:///x"sv, "foo:///x"sv},
    {"foo://"sv, "foo://"sv},
    {"foo://[::1]/"sv, "foo://[::1]/"sv},
    {"foo://a b/"sv, kFails},
    {"foo://a%20b/"sv, "foo://a%20b/"sv},
    {"foo:x\\y"sv, "foo:x\\y"sv},
    {"javascript:alert(1)"sv, "javascript:alert(1)"sv},
    {"data:text/plain,hi there"sv, "data:text/plain,hi there"sv},
    {"about:blank"sv, "about:blank"sv},
    {"urn:isbn:0451450523"sv, "urn:isbn:0451450523"sv},
    // Not absolute URLs.
    {"/api/health"sv, kFails},
    {"api/health"sv, kFails},
    {"//example.com/x"sv, kFails},
    {":x"sv, kFails},
    {"1http://x/"sv, kFails},
    {"a+b-c.d://x/"sv, "a+b-c.d://x/"sv},
    // More hosts, addresses and ports.
    {"http://b%C3%BCcher.de/"sv, "http://xn--bcher-kva.de/"sv},
    {"http://xn--ANA/"sv, kFails},
    {"http://xn--ana/"sv, kFails},
    {"http://%30x7f.1/"sv, "http://127.0.0.1/"sv},
    {"http://a.b.c.0x/"sv, kFails},
    {"http://ПРИМЕР.рф/"sv, "http://xn--e1afmkfd.xn--p1ai/"sv},
    {"http://straße.de/"sv, "http://xn--strae-oqa.de/"sv},
    {"http://ÿ.de/"sv, "http://xn--wda.de/"sv},
    {"http://Ÿ.de/"sv, "http://xn--wda.de/"sv},
    {"http://xn--zca.de/"sv, "http://xn--zca.de/"sv},
    {"http://xn--ZCA.de/"sv, "http://xn--zca.de/"sv},
    {"http://a%E3%80%82b/"sv, "http://a.b/"sv},
    {"http://%EF%BC%A1/"sv, "http://a/"sv},
    {"https://münchen.de:443/ä?ä#ä"sv, "https://xn--mnchen-3ya.de/%C3%A4?%C3%A4#%C3%A4"sv},
    {"http://1.0x10.0o1/"sv, "http://1.0x10.0o1/"sv},
    {"http://0x100000000/"sv, kFails},
    {"http://0xffffffff/"sv, "http://255.255.255.255/"sv},
    {"http://00000000000000000000000000000000001/"sv, "http://0.0.0.1/"sv},
    {"http://[0::0]/"sv, "http://[::]/"sv},
    {"http://[::]/"sv, "http://[::]/"sv},
    {"http://[1:0::0:1]/"sv, "http://[1::1]/"sv},
    {"http://[0:1:0:1:0:1:0:1]/"sv, "http://[0:1:0:1:0:1:0:1]/"sv},
    {"http://[1:0:0:1:0:0:0:1]/"sv, "http://[1:0:0:1::1]/"sv},
    {"http://[ffff::1]:65535/"sv, "http://[ffff::1]:65535/"sv},
    {"sc://ñ/"sv, "sc://%C3%B1/"sv},
    {"sc://%/"sv, "sc://%/"sv},
    {"sc://@/x"sv, kFails},
    {"non-special://h:0/"sv, "non-special://h:0/"sv},
    {"http://h:0/"sv, "http://h:0/"sv},
    // Controls.
    {"http://example.com/\000x"sv, "http://example.com/%00x"sv},
    {""sv, kFails},
    {"http://example.com/\177\001"sv, "http://example.com/%7F"sv},
    {"http://ex\001ample.com/"sv, kFails},
};

std::string printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x" + std::string(1, "0123456789abcdef"[byte >> 4]) + "0123456789abcdef"[byte & 0xF];
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

TEST(UrlParse, MatchesWhatwgSerialisation) {
    for (const auto& [input, expected] : kCases) {
        const auto url = parse_url(input);
        if (!expected) {
            EXPECT_FALSE(url.has_value()) << "input: " << printable(input) << "\n  parsed as: " << url->href();
        } else if (!url) {
            ADD_FAILURE() << "input: " << printable(input) << "\n  failed: " << url.error()
                          << "\n  expected: " << *expected;
        } else {
            EXPECT_EQ(url->href(), *expected) << "input: " << printable(input);
        }
    }
}

TEST(UrlParse, RejectsMalformedUtf8) {
    EXPECT_FALSE(parse_url("http://example.com/\xC3"));
    EXPECT_FALSE(parse_url("http://example.com/\xED\xA0\x80"));  // a surrogate
    EXPECT_FALSE(parse_url("http://\xFF.com/"));
}

TEST(UrlParse, SerialisesWithoutCredentialsOrFragment) {
    const auto url = parse_url("https://us%40er:p%3Ass@Example.com:8443/a?b#c");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->username, "us%40er");
    EXPECT_EQ(url->password, "p%3Ass");
    EXPECT_EQ(url->host, "example.com");
    EXPECT_EQ(url->port, 8443);
    EXPECT_EQ(url->href({.credentials = false}), "https://example.com:8443/a?b#c");
    EXPECT_EQ(url->href({.credentials = false, .fragment = false}), "https://example.com:8443/a?b");
}

TEST(UrlParse, NonSpecialUrlsHaveNoHostOrAnOpaqueOne) {
    const auto mail = parse_url("mailto:someone@example.com");
    ASSERT_TRUE(mail);
    EXPECT_FALSE(mail->host.has_value());
    EXPECT_TRUE(mail->has_opaque_path);
    const auto file = parse_url("file:///etc/hosts");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->host, "");
}

// Samples from the Punycode definition (RFC 3492, section 7.1).
TEST(Punycode, EncodesAndDecodesTheReferenceSamples) {
    struct Sample {
        std::u32string_view text;
        std::string_view encoded;
    };
    constexpr Sample kSamples[] = {
        {U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
        {U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A\u061F",
         "egbpdaj6bu4bxfgehfvwxn"},
        {U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "3B-ww4c5e180e575a65lsy2b"},
        {U"\u0070\u0061\u0074\u0061\u0063\u0061\u006D\u0070\u0065\u0072", "patacamper-"},
        {U"b\u00FCcher", "bcher-kva"},
        {U"\U0001F4A9", "ls8h"},
    };
    for (const auto& [text, encoded] : kSamples) {
        const auto out = orvan::http::punycode::encode(text);
        ASSERT_TRUE(out);
        // The encoder writes basic letters as given; the sample's capitals are only in its basic part.
        EXPECT_EQ(*out, encoded);
        EXPECT_EQ(orvan::http::punycode::decode(encoded), std::u32string(text)) << encoded;
    }
    EXPECT_FALSE(orvan::http::punycode::decode("a-b-\xC3\xA9"));  // non-ASCII after the delimiter
    EXPECT_FALSE(orvan::http::punycode::decode("99999999999"));  // overflow
}
