// What the request log writes of a body: its JSON with every secret
// redacted, whatever the body's shape, or its length when it does not parse.
#include "local_service/request_log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "local_service/limits.hpp"

namespace orvan::local_service {
namespace {

using namespace std::string_literals;

// One row of the body table: the bytes as they came, the positions the operation's record gives,
// and the exact text logged_body must return for them.
struct BodyCase {
    const char* name;
    std::string body;
    SecretPositions secret_positions;  // of the operation's record, as the router gives them
    std::string logged;
};

// Gives `depth` opening brackets followed by as many closing ones, so the text is twice `depth`
// bytes long: nested(3) is "[[[]]]", and the 258 bytes expected one level past the limit mean
// kBodyNesting is 128.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Each case goes through logged_body on its own. Members named password, api_key or token are
// redacted by name in any letter case and after unescaping, whatever their position. Array
// elements are redacted only at the given positions. An absent position list turns every array
// into a count placeholder, and an empty list does so only for a top-level array. A body that does
// not parse becomes its byte count, and an empty body stays empty.
TEST(RequestLog, BodiesAreWrittenAsTheirJsonWithEverySecretRedacted) {
    const SecretPositions login = std::vector<std::size_t>{1};     // password, after email
    const SecretPositions provider = std::vector<std::size_t>{4};  // api_key, after name, protocol, base_url, model
    const SecretPositions no_secrets = std::vector<std::size_t>{};  // an operation whose record has none
    // std::nullopt differs from an empty list: with it even arrays inside an object become "[array
    // of N elements]" placeholders.
    const SecretPositions unknown = std::nullopt;                   // a request no operation answers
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
         R"({"a":{"b":[{"token":"t1"},{"password":{"deep":["x"]}}]},"api_key":["k"],"keep":"v"})", no_secrets,
         R"({"a":{"b":[{"token":"[redacted]"},{"password":"[redacted]"}]},"api_key":"[redacted]","keep":"v"})"},
        {"a secret named twice", R"({"password":"one","password":"two"})", no_secrets,
         R"({"password":"[redacted]","password":"[redacted]"})"},
        {"secret names in any letter case or escaped",
         R"({"Password":"a","PASSWORD":"b","API_KEY":"c","Api_Key":"d","tOKEN":"e","pass\u0077ord":"f","Passwords":"g"})",
         no_secrets,
         R"({"Password":"[redacted]","PASSWORD":"[redacted]","API_KEY":"[redacted]","Api_Key":"[redacted]",)"
         R"("tOKEN":"[redacted]","password":"[redacted]","Passwords":"g"})"},
        {"an array body of an operation without secrets", R"(["a@b.c","pw"])", no_secrets,
         R"("[array of 2 elements]")"},
        {"arrays inside an object of an operation without secrets", R"({"tags":["a","b"],"m":[[1],[]]})", no_secrets,
         R"({"tags":["a","b"],"m":[[1],[]]})"},
        {"an array body of no operation", R"(["a@b.c","pw"])", unknown, R"("[array of 2 elements]")"},
        {"an array body of no operation, nested", R"([["a@b.c","pw"],{"x":[1]},3])", unknown,
         R"("[array of 3 elements]")"},
        {"one element", R"(["pw"])", unknown, R"("[array of 1 element]")"},
        {"arrays inside an object of no operation", R"({"as":["a@b.c","pw"],"n":[],"o":{"p":[[]]},"s":"t"})", unknown,
         R"({"as":"[array of 2 elements]","n":"[array of 0 elements]","o":{"p":"[array of 1 element]"},"s":"t"})"},
        {"a secret member holding an array, of no operation", R"({"Token":["t"]})", unknown,
         R"({"Token":"[redacted]"})"},
        {"numbers as written, texts re-escaped", R"({"f":1.50,"e":-1E2,"u":18446744073709551615,"s":"a\nb\u00e9\"\/"})",
         no_secrets, "{\"f\":1.50,\"e\":-1E2,\"u\":18446744073709551615,\"s\":\"a\\nb\xc3\xa9\\\"/\"}"},
        // Controls come out as JSON escapes, whether they came raw (DEL, C1) or escaped (C0 must be).
        {"C0 controls, escaped", R"({"s":"\u001b[2K\u0000\u0007\r\t"})", no_secrets,
         R"({"s":"\u001b[2K\u0000\u0007\r\t"})"},
        {"DEL, raw and escaped", "{\"s\":\"a\x7f" "b\\u007f\"}", no_secrets, R"({"s":"a\u007fb\u007f"})"},
        {"C1 controls, raw and escaped", "{\"s\":\"\xc2\x9b" "31m\xc2\x80\xc2\x9f\\u009b\\u0085\"}", no_secrets,
         R"({"s":"\u009b31m\u0080\u009f\u009b\u0085"})"},
        {"controls in a name", "{\"\x7f\xc2\x9b\\u001b\":1}", unknown, R"({"\u007f\u009b\u001b":1})"},
        {"the characters around C1 stay as they are", "{\"s\":\"~\xc2\xa0\xc3\x9b\xe2\x80\x9b\"}", no_secrets,
         "{\"s\":\"~\xc2\xa0\xc3\x9b\xe2\x80\x9b\"}"},
        {"a line break and bytes that are not UTF-8", "line\nbreak\xff", unknown,
         "(11 bytes that did not parse as JSON)"},
        {"trailing bytes", R"({"password":"pw"} x)", unknown, "(19 bytes that did not parse as JSON)"},
        {"nested as deep as a body may", nested(kBodyNesting), login, nested(kBodyNesting)},
        {"nested as deep as a body may, of no operation", nested(kBodyNesting), unknown,
         R"("[array of 1 element]")"},
        {"nested deeper", nested(kBodyNesting + 1), login, "(258 bytes that did not parse as JSON)"},
        {"nested deeper, of no operation", nested(kBodyNesting + 1), unknown, "(258 bytes that did not parse as JSON)"},
        {"empty", "", login, ""},
    };
    // SCOPED_TRACE puts the case's name on any failure, since the table's rows would otherwise be
    // told apart only by their values.
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(logged_body(c.body, c.secret_positions), c.logged);
    }
}

// Only the value of a query parameter whose name, percent-decoded and compared without case, is
// exactly password, api_key or token is redacted, up to the next '&'. Names such as tokens or
// my_token, a name with a bad escape like %zz, and a name without '=' are left as they are.
TEST(RequestLog, SecretQueryParametersAreRedactedInTheTarget) {
    const struct {
        std::string target;
        std::string logged;
    } cases[] = {
        {"/api/x", "/api/x"},
        {"/api/x?", "/api/x?"},
        {"/api/x?password=pw", "/api/x?password=[redacted]"},
        {"/api/x?token=t&page=2", "/api/x?token=[redacted]&page=2"},
        {"/api/x?a=1&PassWord=pw&API_KEY=k&b=2", "/api/x?a=1&PassWord=[redacted]&API_KEY=[redacted]&b=2"},
        {"/api/x?pass%77ord=pw&%54oken=t", "/api/x?pass%77ord=[redacted]&%54oken=[redacted]"},
        {"/api/x?token=a=b&&token=", "/api/x?token=[redacted]&&token=[redacted]"},
        {"/api/x?password", "/api/x?password"},
        {"/api/x?tokens=1&my_token=2&pass%zzword=3", "/api/x?tokens=1&my_token=2&pass%zzword=3"},
        // What a terminal could act on, the space and the backslash, as \xHH; the rest as it came.
        {"/api/x?x=\x1b[2K\x1b[1GFORGED", R"(/api/x?x=\x1b[2K\x1b[1GFORGED)"},
        {"/a b\tc\r\nd"s, R"(/a\x20b\x09c\x0d\x0ad)"},
        {"/x\0y\x7f"s, R"(/x\x00y\x7f)"},
        {"/caf\xc3\xa9\xc2\x9b", R"(/caf\xc3\xa9\xc2\x9b)"},
        {"/back\\slash\\x1b", R"(/back\x5cslash\x5cx1b)"},
        {"/x?q=!$&'()*+,;=:@-._~%1B\"<>^`{|}#[]", "/x?q=!$&'()*+,;=:@-._~%1B\"<>^`{|}#[]"},
        {"/x?password=\x1b[2K&to\x1bken=t", R"(/x?password=[redacted]&to\x1bken=t)"},
    };
    // The raw target is traced rather than a name, so a failing case shows the very bytes that
    // went in.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(logged_target(c.target), c.logged);
    }
}

// The second argument of log_line decides whether " body=" and the logged body are appended.
// authorization says only whether an Authorization header came, and never shows its value.
TEST(RequestLog, ALineHasTheMethodTargetAndWhetherATokenCameNeverItsValue) {
    const RecordedRequest request{.method = "POST",
                                  .target = "/api/auth/login?x=1&token=t",
                                  .version = "HTTP/1.1",
                                  .headers = {{"Authorization", "Bearer secret-token"}},
                                  .body = R"(["a@b.c","pw"])"};
    // The query's token is redacted here as in logged_target, and with the body left out the line
    // ends at the authorization flag.
    EXPECT_EQ(log_line(request, false), "POST /api/auth/login?x=1&token=[redacted] authorization=yes");
    const SecretPositions login = std::vector<std::size_t>{1};
    // The body is passed through logged_body with the login positions, so the second array element
    // is redacted just as in the body table.
    EXPECT_EQ(log_line(request, true, login),
              R"(POST /api/auth/login?x=1&token=[redacted] authorization=yes body=["a@b.c","[redacted]"])");
}

// The method is escaped by the same rule as the target: control bytes, the space and the backslash
// become \xHH. Because the space is escaped, a method that contains one cannot pass for two fields
// of the line.
TEST(RequestLog, AMethodIsWrittenWithItsControlBytesEscaped) {
    const RecordedRequest request{.method = "G\x1b[2K T\\", .target = "/x", .version = "HTTP/1.1"};
    EXPECT_EQ(log_line(request, false), R"(G\x1b[2K\x20T\x5c /x authorization=no)");
}

}  // namespace
}  // namespace orvan::local_service
