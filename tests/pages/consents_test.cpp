// The consents page against the local service: its markup with each record
// written whole as sorted compact JSON, the record action with its expiry
// (a slip in the expiry is refused, never sent as "never expires"), and the
// revoke with the row's key as one path segment.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

// Every test starts with the list answering an empty array, so the page's opening load succeeds
// unless a test registers another answer for the same method and path, which then replaces this
// one.
class ConsentsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        service.on("GET", "/api/kernel/consents", Answer::data("[]"));
    }

    // Counts every list load since mounting. A successful action reloads the list once and a
    // failed or refused one does not, so the tests read this count to tell which ending happened.
    std::size_t loads() const { return requests_to("GET", "/api/kernel/consents").size(); }
};

TEST_F(ConsentsTest, ShowsEachRecordWholeWithItsKeysSortedAtEveryDepth) {
    // The first record's keys come back sorted and its `<全部>` comes back escaped for the markup.
    // The second record repeats "subject", and the later "bob2" wins in both the subject cell and
    // the JSON. Its nested keys are sorted too, with "a" before "z" and "x" before "y". The
    // control character stays escaped and "/" does not. The string and the array records get an
    // empty subject cell and their compact JSON.
    service.on("GET", "/api/kernel/consents",
               Answer::data(R"([{"id":"c1","subject":"alice","utterance":"同意 <全部>","expires_at":0,"formal":true},)"
                            R"({"subject":"bob","id":7,"b":{"z":[1,{"y":null,"x":"\u0001\"\\/"}],"a":-3},"subject":"bob2"},)"
                            R"("bare",[2,"x"]])"));
    open_page("授权");

    EXPECT_EQ(page_html(),
              "<h1 class=\"h2\">授权</h1>"
              "<div class=\"card\"><h3 class=\"card-title\">新增授权记录</h3>"
              "<label>主体</label><input class=\"input\" value=\"\" placeholder=\"\">"
              "<label>表述</label><input class=\"input\" value=\"\" placeholder=\"\">"
              "<label>过期(ms,0=永不过期)</label><input class=\"input\" value=\"\" placeholder=\"0\">"
              "<button class=\"btn primary\">记录</button></div>"
              "<div class=\"card\"><h3 class=\"card-title\">列表</h3><table><thead><tr>"
              "<th>主体</th><th>表述</th><th>操作</th></tr></thead><tbody>"
              "<tr><td>alice</td>"
              "<td>{\"expires_at\":0,\"formal\":true,\"id\":\"c1\",\"subject\":\"alice\",\"utterance\":\"同意 &lt;全部&gt;\"}</td>"
              "<td><button class=\"btn danger\">撤销</button></td></tr>"
              "<tr><td>bob2</td>"
              "<td>{\"b\":{\"a\":-3,\"z\":[1,{\"x\":\"\\u0001\\\"\\\\/\",\"y\":null}]},\"id\":7,\"subject\":\"bob2\"}</td>"
              "<td><button class=\"btn danger\">撤销</button></td></tr>"
              "<tr><td></td><td>\"bare\"</td><td><button class=\"btn danger\">撤销</button></td></tr>"
              "<tr><td></td><td>[2,\"x\"]</td><td><button class=\"btn danger\">撤销</button></td></tr>"
              "</tbody></table></div>");
    // Exactly one load went out, and it carried the token that opening the page signed in with.
    const auto gets = requests_to("GET", "/api/kernel/consents");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].header("Authorization"), "Bearer tok");
}

// The subject's blanks are sent as typed, not trimmed.
TEST_F(ConsentsTest, RecordSendsTheTypedTextsTheExpiryAndFormalTrue) {
    open_page("授权");
    type_into("主体", " 张三 ");
    type_into("表述", "我同意");

    // Any data counts as success, null included.
    const struct {
        const char* typed;
        const char* sent;
        const char* data;
    } cases[] = {
        {"", "0", "null"},
        {"+5", "5", R"({"id":"c9"})"},
        {"-0", "0", "1"},
        {"007", "7", "null"},
        {"9223372036854775807", "9223372036854775807", "null"},
        {"-9223372036854775808", "-9223372036854775808", "null"},
    };
    // Starts at 1 for the opening load; each successful record adds exactly one reload.
    std::size_t expected_loads = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        service.on("POST", "/api/kernel/consents", Answer::data(c.data));
        type_into("过期(ms,0=永不过期)", c.typed);
        click("记录");
        // The body is compared as text, so both the key order (subject, expires_at, utterance,
        // formal) and the untrimmed subject are checked.
        EXPECT_EQ(requests_to("POST", "/api/kernel/consents").back().body,
                  std::string(R"({"subject":" 张三 ","expires_at":)") + c.sent + R"(,"utterance":"我同意","formal":true})");
        EXPECT_EQ(box("okmsg"), "已记录授权");
        EXPECT_EQ(box("error"), std::nullopt);
        EXPECT_EQ(loads(), ++expected_loads);
    }
    EXPECT_EQ(requests_to("POST", "/api/kernel/consents").back().header("Authorization"), "Bearer tok");

    // A code other than 0 fails and shows as "[code] message". The earlier data answer is
    // replaced, so the click gets this failure.
    service.on("POST", "/api/kernel/consents", Answer::envelope(3, "主体不能为空"));
    click("记录");
    EXPECT_EQ(box("error"), "[3] 主体不能为空");
    EXPECT_EQ(box("okmsg"), std::nullopt);
    // After a failure the count of loads stays where the last success left it.
    EXPECT_EQ(loads(), expected_loads);
    // A failure leaves both typed texts in their fields.
    EXPECT_EQ(value_of("主体"), " 张三 ");
    EXPECT_EQ(value_of("表述"), "我同意");
}

// 0 means "never expires": a text that is not an integer must not become it.
TEST_F(ConsentsTest, AnExpiryThatIsNotAnIntegerIsRefusedAndNothingIsSent) {
    // The first click, with the expiry still empty, succeeds, because empty counts as 0. This
    // shows the form works and fixes the count of POSTs that the refusals must leave unchanged.
    service.on("POST", "/api/kernel/consents", Answer::data("null"));
    open_page("授权");
    click("记录");
    ASSERT_EQ(box("okmsg"), "已记录授权");
    const std::size_t posts = requests_to("POST", "/api/kernel/consents").size();

    // The refused texts are an exponent, a blank before or after the digits, a lone sign, a
    // decimal, a doubled sign, a full-width digit and one past the 64-bit signed maximum.
    for (const char* typed : {"1e3", " 5", "5 ", "-", "+", "1.5", "--5", "５", "9223372036854775808"}) {
        SCOPED_TRACE(typed);
        type_into("过期(ms,0=永不过期)", typed);
        click("记录");
        // The error names the field's label and repeats the raw typed text.
        EXPECT_EQ(box("error"), std::string("过期(ms,0=永不过期)不是整数：") + typed);
        EXPECT_EQ(box("okmsg"), std::nullopt);
        EXPECT_EQ(value_of("过期(ms,0=永不过期)"), typed);
    }
    EXPECT_EQ(requests_to("POST", "/api/kernel/consents").size(), posts);
    // Two loads: the opening one plus the single successful record.
    EXPECT_EQ(loads(), 2u);
}

TEST_F(ConsentsTest, RevokeSendsTheRowsKeyAsOneSegmentAndShowsItUnencoded) {
    service.on("GET", "/api/kernel/consents",
               Answer::data(R"([{"id":"a/b?c d审","subject":"s"},{"id":7},"bare"])"));
    // The key is sent as one path segment: "/", "?", the space and each UTF-8 byte of the last
    // character are percent-encoded.
    service.on("DELETE", "/api/kernel/consents/a%2Fb%3Fc%20d%E5%AE%A1/revoke", Answer::data("null"));
    // The number key and the bare string both yield an empty segment, so their revokes reach this
    // doubled-slash path.
    service.on("DELETE", "/api/kernel/consents//revoke", Answer::envelope(404, "没有这条授权"));
    open_page("授权");

    auto buttons = app->find_all(query().tag("button").text("撤销"));
    // Each of the three records gets its own revoke button, including the one that is not an
    // object.
    ASSERT_EQ(buttons.size(), 3u);
    app->click(buttons[0]);
    ASSERT_TRUE(app->settle());
    // The success text shows the key as it is in the record, not encoded.
    EXPECT_EQ(box("okmsg"), "已撤销 a/b?c d审");
    EXPECT_EQ(loads(), 2u);

    // A key that is not a JSON string is the empty text: the service decides.
    buttons = app->find_all(query().tag("button").text("撤销"));
    // The second row's key is the number 7, so this request goes to the empty-segment path.
    app->click(buttons[1]);
    ASSERT_TRUE(app->settle());
    EXPECT_EQ(box("error"), "[404] 没有这条授权");
    EXPECT_EQ(box("okmsg"), std::nullopt);
    // The failed revoke did not reload, so the buttons found before it are still used for the next
    // click.
    EXPECT_EQ(loads(), 2u);

    // The bare string record also has no string key, which makes it the second request to the
    // empty-segment path.
    app->click(buttons[2]);
    ASSERT_TRUE(app->settle());
    const auto deletes = requests_to("DELETE", "/api/kernel/consents//revoke");
    ASSERT_EQ(deletes.size(), 2u);
    // A revoke sends no body and no Content-Type header, but it still carries the token.
    EXPECT_EQ(deletes[0].body, "");
    EXPECT_EQ(deletes[0].header("Authorization"), "Bearer tok");
    EXPECT_EQ(deletes[0].header_count("Content-Type"), 0u);
    EXPECT_EQ(requests_to("DELETE", "/api/kernel/consents/a%2Fb%3Fc%20d%E5%AE%A1/revoke").size(), 1u);
}

}  // namespace
}  // namespace orvan::testing
