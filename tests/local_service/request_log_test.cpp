// What the request log writes of a body: its JSON with every secret
// redacted, whatever the body's shape, or its length when it does not parse.
#include "local_service/request_log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "local_service/limits.hpp"

namespace orvan::local_service {
namespace {

struct BodyCase {
    const char* name;
    std::string body;
    std::vector<std::size_t> secret_positions;  // of the operation's record, as the router gives them
    std::string logged;
};

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(RequestLog, BodiesAreWrittenAsTheirJsonWithEverySecretRedacted) {
    const std::vector<std::size_t> login = {1};     // password, after email
    const std::vector<std::size_t> provider = {4};  // api_key, after name, protocol, base_url, model
    const BodyCase cases[] = {
        {"login object", R"({"email":"a@b.c","password":"pw"})", login, R"({"email":"a@b.c","password":"[redacted]"})"},
        {"login object, spaced, members swapped", "{ \"password\" : \"pw\",\n \"email\" : \"a@b.c\" }", login,
         R"({"password":"[redacted]","email":"a@b.c"})"},
        {"login array", R"(["a@b.c","pw"])", login, R"(["a@b.c","[redacted]"])"},
        {"login array, too long", R"(["a@b.c","pw","x"])", login, R"(["a@b.c","[redacted]","x"])"},
        {"login array nested", R"([["a@b.c","pw"]])", login, R"([["a@b.c","[redacted]"]])"},
        {"login array in an object", R"({"as":["a@b.c","pw"]})", login, R"({"as":["a@b.c","[redacted]"]})"},
        {"login with its closing brace missing", R"({"email":"a@b.c","password":"pw")", login,
         "(32 bytes that did not parse as JSON)"},
        {"login array cut short", R"(["a@b.c","pw")", login, "(13 bytes that did not parse as JSON)"},
        {"provider array", R"(["p","openai","https://x.example","m","sk-1",null,1000,false,false])", provider,
         R"(["p","openai","https://x.example","m","[redacted]",null,1000,false,false])"},
        {"provider object", R"({"name":"p","api_key":"sk-1","endpoint":null})", provider,
         R"({"name":"p","api_key":"[redacted]","endpoint":null})"},
        {"secrets nested, whatever their value",
         R"({"a":{"b":[{"token":"t1"},{"password":{"deep":["x"]}}]},"api_key":["k"],"keep":"v"})", {},
         R"({"a":{"b":[{"token":"[redacted]"},{"password":"[redacted]"}]},"api_key":"[redacted]","keep":"v"})"},
        {"a secret named twice", R"({"password":"one","password":"two"})", {},
         R"({"password":"[redacted]","password":"[redacted]"})"},
        {"an array of no operation with a secret", R"(["a@b.c","pw"])", {}, R"(["a@b.c","pw"])"},
        {"numbers as written, texts re-escaped", R"({"f":1.50,"e":-1E2,"u":18446744073709551615,"s":"a\nb\u00e9\"\/"})",
         {}, "{\"f\":1.50,\"e\":-1E2,\"u\":18446744073709551615,\"s\":\"a\\nb\xc3\xa9\\\"/\"}"},
        {"a line break and bytes that are not UTF-8", "line\nbreak\xff", {},
         "(11 bytes that did not parse as JSON)"},
        {"trailing bytes", R"({"password":"pw"} x)", {}, "(19 bytes that did not parse as JSON)"},
        {"nested as deep as a body may", nested(kBodyNesting), {}, nested(kBodyNesting)},
        {"nested deeper", nested(kBodyNesting + 1), {}, "(258 bytes that did not parse as JSON)"},
        {"empty", "", login, ""},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(logged_body(c.body, c.secret_positions), c.logged);
    }
}

TEST(RequestLog, ALineHasTheMethodTargetAndWhetherATokenCameNeverItsValue) {
    const RecordedRequest request{.method = "POST",
                                  .target = "/api/auth/login?x=1",
                                  .version = "HTTP/1.1",
                                  .headers = {{"Authorization", "Bearer secret-token"}},
                                  .body = R"(["a@b.c","pw"])"};
    EXPECT_EQ(log_line(request, false), "POST /api/auth/login?x=1 authorization=yes");
    const std::vector<std::size_t> login = {1};
    EXPECT_EQ(log_line(request, true, login), R"(POST /api/auth/login?x=1 authorization=yes body=["a@b.c","[redacted]"])");
}

}  // namespace
}  // namespace orvan::local_service
