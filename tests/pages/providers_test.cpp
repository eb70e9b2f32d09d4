// The model providers page against the local service: its markup, the
// registration body (the API key only when typed), the completion test's
// own paragraph, and the row delete by one encoded path segment.
#include <gtest/gtest.h>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pages/app_fixture.hpp"

namespace orvan::testing {
namespace {

using namespace std::chrono_literals;

// The same path serves the list loads and the registration POSTs.
constexpr std::string_view kList = "/api/providers";

class ProvidersTest : public AppTest {
protected:
    // Passing false opens the page without settling, so a held load can be seen waiting.
    void open(bool settle = true) { open_page("第三方模型", settle); }

    // The text of the mono paragraph in the "试问" card, where completion answers go.
    std::string answer_paragraph() const { return app->text(*app->find(query().tag("p").cls("mono"))); }
};

// Everything before the list card's body. The protocol field is prefilled with "openai", and the
// key field is a password input with no placeholder.
const std::string kForms =
    "<h1 class=\"h2\">第三方模型接入</h1>"
    "<div class=\"card\"><h3 class=\"card-title\">接入新模型</h3>"
    "<label>名称</label><input class=\"input\" value=\"\" placeholder=\"\">"
    "<label>协议</label><input class=\"input\" value=\"openai\" placeholder=\"openai\">"
    "<label>Base URL</label><input class=\"input\" value=\"\" placeholder=\"\">"
    "<label>模型</label><input class=\"input\" value=\"\" placeholder=\"\">"
    "<label>API Key</label><input class=\"input\" type=\"password\" value=\"\">"
    "<button class=\"btn primary\">接入</button></div>"
    "<div class=\"card\"><h3 class=\"card-title\">试问</h3>"
    "<label>选用模型ID</label><input class=\"input\" value=\"\" placeholder=\"\">"
    "<label>提示词</label><input class=\"input\" value=\"\" placeholder=\"\">"
    "<button class=\"btn\">请求</button><p class=\"mono\"></p></div>"
    "<div class=\"card\"><h3 class=\"card-title\">列表</h3>";

TEST_F(ProvidersTest, PageShowsItsFormsThenTheListWithoutBaseUrls) {
    // The list has a full object, a sparse object and an array-form element. The base URLs and the
    // key are present in the answer but must not be shown.
    auto held = service.hold(
        "GET", std::string(kList),
        Answer::data(R"([{"id":"p1","name":"GPT","protocol":"openai","base_url":"https://hidden.example",)"
                     R"("model":"m1","allow_confidential":true,"api_key":"leaked"},)"
                     R"({"id":"p2","name":"Local"},)"
                     R"(["p3","Arr","ollama","https://also.hidden","m3",false]])"));
    open(false);
    ASSERT_TRUE(held->wait_arrived(1, 5s));
    app->drain();
    EXPECT_EQ(page_html(), kForms + "<div class=\"muted\">加载中…</div></div>");

    held->release();
    ASSERT_TRUE(app->settle());
    // A missing allow_confidential is "否"; neither base URL nor key is shown.
    EXPECT_EQ(page_html(), kForms +
                               "<table><thead><tr><th>名称</th><th>协议</th><th>模型</th><th>涉密</th><th>操作</th>"
                               "</tr></thead><tbody>"
                               "<tr><td>GPT</td><td>openai</td><td>m1</td><td>允许</td>"
                               "<td><button class=\"btn danger\">删除</button></td></tr>"
                               "<tr><td>Local</td><td></td><td></td><td>否</td>"
                               "<td><button class=\"btn danger\">删除</button></td></tr>"
                               "<tr><td>Arr</td><td>ollama</td><td>m3</td><td>否</td>"
                               "<td><button class=\"btn danger\">删除</button></td></tr>"
                               "</tbody></table></div>");
    // Exactly one list load for opening the page.
    const auto loads = requests_to("GET", kList);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].header("Authorization"), "Bearer tok");
}

// Every text goes as typed; `api_key` is left out only when its text is empty.
TEST_F(ProvidersTest, RegistrationSendsTheKeyOnlyWhenTypedAndReloadsOnSuccess) {
    // An empty list, so only registrations change the list requests.
    service.on("GET", std::string(kList), Answer::data("[]"));
    open();

    // Fields typed in a step keep their text into the following steps.
    struct Step {
        std::vector<std::pair<std::string_view, std::string_view>> typed;
        Answer answer;
        std::string body;
        std::optional<std::string> error;
        std::optional<std::string> ok;
        std::size_t loads;
    };
    // Step 1 sends the empty fields with the prefilled "openai" and no api_key. Step 2's key "   "
    // is not empty, so it is sent, and the answer has no id. Step 3's null answer fails to decode,
    // so no reload follows and loads stay 3. Step 4 clears the key, so api_key is left out.
    const Step steps[] = {
        {{},
         Answer::data(R"({"id":"p9"})"),
         R"({"name":"","protocol":"openai","base_url":"","model":"","allow_confidential":false,)"
         R"("acknowledge_confidential":false})",
         std::nullopt, "已接入 p9", 2},
        // The answer has no id: the text ends with the space.
        {{{"名称", " n "}, {"协议", ""}, {"Base URL", "https://m.example/v1"}, {"模型", "m"}, {"API Key", "   "}},
         Answer::data("{}"),
         R"({"name":" n ","protocol":"","base_url":"https://m.example/v1","model":"m","api_key":"   ",)"
         R"("allow_confidential":false,"acknowledge_confidential":false})",
         std::nullopt, "已接入 ", 3},
        {{{"API Key", "sk-1"}},
         Answer::data("null"),
         R"({"name":" n ","protocol":"","base_url":"https://m.example/v1","model":"m","api_key":"sk-1",)"
         R"("allow_confidential":false,"acknowledge_confidential":false})",
         "数据解析失败：invalid type: null, expected struct ModelProviderView", std::nullopt, 3},
        {{{"API Key", ""}},
         Answer::envelope(3, "exists"),
         R"({"name":" n ","protocol":"","base_url":"https://m.example/v1","model":"m",)"
         R"("allow_confidential":false,"acknowledge_confidential":false})",
         "[3] exists", std::nullopt, 3},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        for (const auto& [label, text] : step.typed) type_into(label, text);
        service.on("POST", std::string(kList), step.answer);
        click("接入");
        // Each click sends exactly one POST, so the count is the step index plus one.
        const auto posts = requests_to("POST", kList);
        ASSERT_EQ(posts.size(), i + 1);
        EXPECT_EQ(posts[i].body, step.body) << i;
        EXPECT_EQ(posts[i].header("Authorization"), "Bearer tok");
        EXPECT_EQ(box("error"), step.error) << i;
        EXPECT_EQ(box("okmsg"), step.ok) << i;
        EXPECT_EQ(loads_of(kList), step.loads) << i;
    }
    // The inputs keep their text after success and after failure.
    EXPECT_EQ(value_of("名称"), " n ");
    EXPECT_EQ(value_of("协议"), "");
    EXPECT_EQ(value_of("Base URL"), "https://m.example/v1");
}

// The key reaches the service in the body and stays in its input, and
// nowhere else: not in the rest of the page, not in a log line, not on disk.
TEST_F(ProvidersTest, TheKeyStaysInItsInputAndTheRequestBody) {
    const std::string key = "sk-secret-7f3a";
    // Keeps the last 256 formatted log lines at every level.
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
    sink->set_level(spdlog::level::trace);
    const auto logger = spdlog::default_logger();
    // The logger's level is saved here and put back, with the sink removed, after the two clicks.
    const auto level = logger->level();
    logger->sinks().push_back(sink);
    logger->set_level(spdlog::level::trace);

    service.on("GET", std::string(kList), Answer::data(R"([{"id":"p1","name":"GPT"}])"));
    service.on("POST", std::string(kList), Answer::data(R"({"id":"p1"})"));
    open();
    type_into("API Key", key);
    // One registration succeeds and a second fails, both carrying the key.
    click("接入");
    service.on("POST", std::string(kList), Answer::envelope(7, "bad key"));
    click("接入");

    logger->sinks().pop_back();
    logger->set_level(level);

    EXPECT_EQ(value_of("API Key"), key);
    const auto posts = requests_to("POST", kList);
    ASSERT_EQ(posts.size(), 2u);
    // The failing second POST still sent the key in its body.
    EXPECT_NE(posts[1].body.find(R"("api_key":")" + key + "\""), std::string::npos);

    std::string html = page_html();
    const std::string input = app->outer_html(*field("API Key"));
    const std::size_t at = html.find(input);
    ASSERT_NE(at, std::string::npos);
    // With the key input's own markup removed, the key must appear nowhere else on the page.
    html.erase(at, input.size());
    EXPECT_EQ(html.find(key), std::string::npos) << html;

    for (const std::string& line : sink->last_formatted()) EXPECT_EQ(line.find(key), std::string::npos) << line;

    // Searches every regular file two directories above the token file, as raw bytes.
    const auto root = home.token_file().parent_path().parent_path();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(bytes.find(key), std::string::npos) << entry.path();
    }
}

// The answer goes to the paragraph under "请求": `ok` keeps the registration's
// text, a failure clears the paragraph, and the list never loads again.
TEST_F(ProvidersTest, CompletionAnswerHasItsOwnParagraphAndLeavesOkAndTheList) {
    service.on("GET", std::string(kList), Answer::data("[]"));
    service.on("POST", std::string(kList), Answer::data(R"({"id":"p1"})"));
    open();
    click("接入");
    ASSERT_EQ(box("okmsg"), "已接入 p1");
    // The registration's reload makes two list loads; the completion steps must not add a third.
    ASSERT_EQ(loads_of(kList), 2u);

    struct Step {
        std::vector<std::pair<std::string_view, std::string_view>> typed;
        Answer answer;
        std::string body;
        std::string paragraph;
        std::optional<std::string> error;
    };
    // The paragraph reads "[source] text": empty fields give "[] ", and the array ["T","S"] gives
    // "[S] T". A failure empties the paragraph and fills the error box. max_tokens is always 512.
    const Step steps[] = {
        {{}, Answer::data(R"({"text":"","source":""})"), R"({"provider_id":"","prompt":"","max_tokens":512})", "[] ",
         std::nullopt},
        {{{"选用模型ID", "p1"}, {"提示词", " 你好 "}},
         Answer::data(R"({"text":"答复","source":"mock","confidential":true,"trust_ceiling":1,"is_evidence":true})"),
         R"({"provider_id":"p1","prompt":" 你好 ","max_tokens":512})", "[mock] 答复", std::nullopt},
        {{}, Answer::envelope(5, "down"), R"({"provider_id":"p1","prompt":" 你好 ","max_tokens":512})", "", "[5] down"},
        {{}, Answer::data("null"), R"({"provider_id":"p1","prompt":" 你好 ","max_tokens":512})", "",
         "数据解析失败：invalid type: null, expected struct CompletionView"},
        {{}, Answer::data(R"(["T","S"])"), R"({"provider_id":"p1","prompt":" 你好 ","max_tokens":512})", "[S] T",
         std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        for (const auto& [label, text] : step.typed) type_into(label, text);
        service.on("POST", "/api/models/completions", step.answer);
        click("请求");
        const auto tests = requests_to("POST", "/api/models/completions");
        ASSERT_EQ(tests.size(), i + 1);
        EXPECT_EQ(tests[i].body, step.body) << i;
        EXPECT_EQ(answer_paragraph(), step.paragraph) << i;
        EXPECT_EQ(box("error"), step.error) << i;
        // The completion never replaces the registration's success text.
        EXPECT_EQ(box("okmsg"), "已接入 p1") << i;
        EXPECT_EQ(loads_of(kList), 2u) << i;
    }
    EXPECT_EQ(value_of("选用模型ID"), "p1");
    EXPECT_EQ(value_of("提示词"), " 你好 ");
}

// The row's id goes in as one encoded segment and comes back unencoded in the
// text; an empty id would address the whole collection and is not sent.
TEST_F(ProvidersTest, RowDeleteSendsItsIdAsOneSegmentAndRefusesAnEmptyOne) {
    // Rows for an id that needs encoding, an empty id, and "p3".
    service.on("GET", std::string(kList), Answer::data(R"([{"id":"a/b ?#%"},{"id":""},{"id":"p3"}])"));
    service.on("DELETE", "/api/providers/a%2Fb%20%3F%23%25", Answer::envelope(0, "ok"));
    service.on("DELETE", "/api/providers/p3", Answer::text(500, "boom"));
    open();

    struct Step {
        std::size_t row;
        std::optional<std::string> error;
        std::optional<std::string> ok;
        std::size_t loads;
    };
    // Only row 0 succeeds and reloads, taking loads to 2. Row 1's empty id fails before any
    // request is sent, and row 2's 500 leaves the loads at 2.
    const Step steps[] = {
        {0, std::nullopt, "已删除 a/b ?#%", 2},
        {1, "网络错误：builder error", std::nullopt, 2},
        {2, "HTTP 500 Internal Server Error：boom", std::nullopt, 2},
    };
    for (const Step& step : steps) {
        // Clicks the delete button in the given row.
        click("删除", step.row);
        EXPECT_EQ(box("error"), step.error) << step.row;
        EXPECT_EQ(box("okmsg"), step.ok) << step.row;
        EXPECT_EQ(loads_of(kList), step.loads) << step.row;
    }
    const auto deletes = sent();
    // Two deletes reach the service; the empty id's click sent none.
    ASSERT_EQ(deletes.size(), 2u);
    EXPECT_EQ(deletes[0].method, "DELETE");
    EXPECT_EQ(deletes[0].target, "/api/providers/a%2Fb%20%3F%23%25");
    EXPECT_EQ(deletes[0].body, "");
    // No body is sent, so there is no Content-Type either.
    EXPECT_EQ(deletes[0].header_count("Content-Type"), 0u);
    EXPECT_EQ(deletes[1].target, "/api/providers/p3");
}

}  // namespace
}  // namespace orvan::testing
