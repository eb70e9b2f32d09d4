// Resolving references against a base: the RFC's own examples, a site's
// origin without a path, and the bases that give nothing.
#include "platform/text/uri_reference.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvan::text {
namespace {

// One resolution to check: a base, a reference, and the expected target. The target is nullopt
// when resolve_reference must give nothing.
struct Case {
    std::string_view base;
    std::string_view reference;
    std::optional<std::string> target;
};

// Compares optionals, so a row expecting nullopt fails if any string comes back; each failure
// names the base and the reference.
void expect_targets(std::span<const Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(resolve_reference(c.base, c.reference), c.target) << c.base << " + " << c.reference;
    }
}

TEST(ResolveReference, TheRfcExamples) {
    constexpr std::string_view base = "http://a/b/c/d;p?q";
    const Case cases[] = {
        // Normal examples (section 5.4.1).
        {base, "g:h", "g:h"},
        {base, "g", "http://a/b/c/g"},
        {base, "./g", "http://a/b/c/g"},
        {base, "g/", "http://a/b/c/g/"},
        {base, "/g", "http://a/g"},
        {base, "//g", "http://g"},
        {base, "?y", "http://a/b/c/d;p?y"},
        {base, "g?y", "http://a/b/c/g?y"},
        {base, "#s", "http://a/b/c/d;p?q#s"},
        {base, "g#s", "http://a/b/c/g#s"},
        {base, "g?y#s", "http://a/b/c/g?y#s"},
        {base, ";x", "http://a/b/c/;x"},
        {base, "g;x", "http://a/b/c/g;x"},
        {base, "g;x?y#s", "http://a/b/c/g;x?y#s"},
        {base, "", "http://a/b/c/d;p?q"},
        {base, ".", "http://a/b/c/"},
        {base, "./", "http://a/b/c/"},
        {base, "..", "http://a/b/"},
        {base, "../", "http://a/b/"},
        {base, "../g", "http://a/b/g"},
        {base, "../..", "http://a/"},
        {base, "../../", "http://a/"},
        {base, "../../g", "http://a/g"},
        // Abnormal examples (section 5.4.2).
        {base, "../../../g", "http://a/g"},
        {base, "../../../../g", "http://a/g"},
        {base, "/./g", "http://a/g"},
        {base, "/../g", "http://a/g"},
        {base, "g.", "http://a/b/c/g."},
        {base, ".g", "http://a/b/c/.g"},
        {base, "g..", "http://a/b/c/g.."},
        {base, "..g", "http://a/b/c/..g"},
        {base, "./../g", "http://a/b/g"},
        {base, "./g/.", "http://a/b/c/g/"},
        {base, "g/./h", "http://a/b/c/g/h"},
        {base, "g/../h", "http://a/b/c/h"},
        {base, "g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {base, "g;x=1/../y", "http://a/b/c/y"},
        {base, "g?y/./x", "http://a/b/c/g?y/./x"},
        {base, "g?y/../x", "http://a/b/c/g?y/../x"},
        {base, "g#s/./x", "http://a/b/c/g#s/./x"},
        {base, "g#s/../x", "http://a/b/c/g#s/../x"},
        {base, "http:g", "http:g"},  // the strict reading
    };
    expect_targets(cases);
}

// An origin has no path: a relative path gets its leading "/", a query or
// fragment alone keeps the empty path.
TEST(ResolveReference, AgainstAnOriginAndOtherWebBases) {
    const Case cases[] = {
        {"https://site.example", "/about", "https://site.example/about"},
        {"https://site.example", "team", "https://site.example/team"},
        {"https://site.example", "../x", "https://site.example/x"},
        {"https://site.example", "./a/../b/", "https://site.example/b/"},
        {"https://site.example", "?q", "https://site.example?q"},
        {"https://site.example", "#top", "https://site.example#top"},
        {"https://site.example", "//cdn.example/x", "https://cdn.example/x"},
        {"https://site.example", "//cdn.example/a/../x?y#z", "https://cdn.example/x?y#z"},
        {"https://site.example", "", "https://site.example"},
        {"https://site.example/docs/", "intro", "https://site.example/docs/intro"},
        {"https://site.example/docs", "intro", "https://site.example/intro"},
        {"https://site.example/a?x", "?", "https://site.example/a?"},  // an empty query replaces the base's
        {"https://site.example/a?x", "#", "https://site.example/a?x#"},
        {"https://site.example/a#old", "#new", "https://site.example/a#new"},  // the base's fragment goes
        {"https://site.example/a#old", "", "https://site.example/a"},
        {"HTTPS://Site.Example:8443", "/中文?k=v", "HTTPS://Site.Example:8443/中文?k=v"},
        {"http://user@site.example", "x", "http://user@site.example/x"},
        // Not a scheme before the colon: still a relative path.
        {"https://site.example", "1a:b", "https://site.example/1a:b"},
        {"https://site.example", ":x", "https://site.example/:x"},
        {"https://site.example", "a b:c", "https://site.example/a b:c"},
    };
    // The last three rows have a colon that is not preceded by a valid scheme (a digit first,
    // nothing, or a space), so each stays a relative path.
    expect_targets(cases);
}

// A reference with a scheme needs no base; any other needs a web base.
TEST(ResolveReference, SchemesAndBasesThatGiveNothing) {
    // A reference with a scheme comes back exactly as given, with no dot removal, even when the
    // base is empty or unusable. Any other reference yields nullopt unless the base has the http
    // or https scheme, in any case, and a non-empty authority. So ftp, httpx, javascript, a
    // missing "//" and an empty host all give nothing.
    const Case cases[] = {
        {"", "https://other.example/", "https://other.example/"},
        {"ftp://x", "HTTP://Other.Example/./a/../b", "HTTP://Other.Example/./a/../b"},
        {"", "mailto:ops@example.org", "mailto:ops@example.org"},
        {"https://site.example", "javascript:alert(1)", "javascript:alert(1)"},
        {"https://site.example", "file:///etc/passwd", "file:///etc/passwd"},
        {"", "/about", std::nullopt},
        {"ftp://x", "/about", std::nullopt},
        {"ftp://x", "#top", std::nullopt},
        {"site.example", "/about", std::nullopt},
        {"/about", "x", std::nullopt},
        {"//site.example", "x", std::nullopt},
        {"https:site.example", "x", std::nullopt},  // no authority
        {"https:///path", "x", std::nullopt},       // an empty one
        {"https://", "x", std::nullopt},
        {"httpx://site.example", "x", std::nullopt},
        {"mailto:ops@example.org", "x", std::nullopt},
        {"javascript://site.example", "x", std::nullopt},
    };
    expect_targets(cases);
}

}  // namespace
}  // namespace orvan::text
