// The window host on its own against the real web view: patch batches in,
// events out, links and navigation, the window's defaults.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/reactive_testing/headless_document.hpp"
#include "platform/webview/app_identity.hpp"
#include "window_fixture.hpp"

using namespace orvan::webview;
using namespace orvan::webview::testing;
using orvan::reactive::Patch;
using orvan::reactive::PatchList;
using Op = Patch::Op;

namespace {

Patch element(orvan::reactive::NodeId id, const char* tag) { return {.op = Op::CreateElement, .id = id, .name = tag}; }
Patch text(orvan::reactive::NodeId id, std::string value) { return {.op = Op::CreateText, .id = id, .value = std::move(value)}; }
Patch attribute(orvan::reactive::NodeId id, const char* name, std::string value) {
    return {.op = Op::SetAttribute, .id = id, .name = name, .value = std::move(value)};
}
Patch insert(orvan::reactive::NodeId id, orvan::reactive::NodeId parent, orvan::reactive::NodeId before = 0) {
    return {.op = Op::Insert, .id = id, .parent = parent, .before = before};
}

// The mount element's HTML, for a host without the fixture.
std::string page_html(WindowHost& host) {
    std::optional<std::string> html;
    webkit_web_view_evaluate_javascript(
        host.web_view(), "document.getElementById('main').innerHTML", -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer out) {
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
            gchar* text = value ? jsc_value_to_string(value) : g_strdup("?");
            *static_cast<std::optional<std::string>*>(out) = text;
            g_free(text);
            if (value) g_object_unref(value);
        },
        &html);
    if (!run_until([&] { return html.has_value(); })) return "timed out";
    return *html;
}

}  // namespace

TEST_F(WindowTest, OpensWithTheLayerDefaults) {
    const std::string name = executable_name();
    EXPECT_EQ(name, "webview_window_test");
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(host_->window())), name.c_str());
    int width = 0, height = 0;
    gtk_window_get_default_size(GTK_WINDOW(host_->window()), &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);

    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(
        webkit_web_view_get_context(host_->web_view()));
    EXPECT_EQ(std::string(webkit_website_data_manager_get_base_data_directory(data)),
              (scratch_dir() / "data" / name).string());
    EXPECT_EQ(std::string(webkit_website_data_manager_get_base_cache_directory(data)),
              (scratch_dir() / "cache" / name).string());

    EXPECT_EQ(mount_html(), "");
    EXPECT_EQ(evaluate("document.querySelectorAll('[id=main]').length"), "1");
    // Nothing but our own page: no resources, no other elements in the body.
    EXPECT_EQ(evaluate("performance.getEntriesByType('resource').length"), "0");
    EXPECT_EQ(evaluate("[...document.body.children].map(e => e.tagName).join(',')"), "DIV,SCRIPT");
}

TEST_F(WindowTest, RendersTheSameHtmlAsTheDocument) {
    orvan::reactive::HeadlessDocument document;
    const std::vector<PatchList> renders = {
        // A list with texts that need escaping in HTML.
        {element(1, "ul"), attribute(1, "class", "list"), insert(1, 0),
         element(2, "li"), text(3, "a < b && c > d"), insert(3, 2), insert(2, 1),
         element(4, "li"), text(5, "\"引号\" 'single' 中文 \xC2\xA0 nbsp"), insert(5, 4), insert(4, 1),
         element(6, "li"), text(7, "<script>alert(1)</script>"), insert(7, 6), insert(6, 1)},
        // Attributes with markup characters; one changed, one removed.
        {attribute(2, "title", "x\"y&w \xC2\xA0中"), attribute(2, "data-k", "v"), attribute(1, "class", "list wide"),
         {.op = Op::RemoveAttribute, .id = 2, .name = "data-k"}, attribute(4, "data-k", "中")},
        // Moves: last item to the front, first item to the end; a text changes.
        {insert(6, 1, 2), insert(2, 1), {.op = Op::SetText, .id = 5, .value = "changed & <again>"}},
        // An input with its value set as a property, and a style element's raw text.
        {element(8, "input"), attribute(8, "type", "text"), insert(8, 0, 1),
         {.op = Op::SetProperty, .id = 8, .name = "value", .value = "typed <value>"},
         element(9, "style"), text(10, "#main > p { color: red; } a[href^=\"x\"] {}"), insert(10, 9), insert(9, 0, 8)},
        // Removal of a subtree, then a new node that takes its place.
        {{.op = Op::Remove, .id = 4}, element(11, "p"), text(12, "新的"), insert(12, 11), insert(11, 1, 6)},
        // The removed subtree's ids can be used again.
        {element(4, "span"), text(5, "again"), insert(5, 4), insert(4, 11)},
    };
    for (std::size_t i = 0; i < renders.size(); ++i) {
        document.apply(renders[i]);
        host_->apply(renders[i]);
        EXPECT_EQ(mount_html(), document.inner_html()) << "after render " << i;
    }
    EXPECT_EQ(evaluate("document.querySelector('input').value"), "typed <value>");
    // No bookkeeping in the DOM.
    EXPECT_EQ(evaluate("document.querySelectorAll('#main [id]').length"), "0");
}

namespace {

// A table as a mount writes it (each node created, its attributes, its
// children, its properties, then put in place): `rows` rows of a text cell,
// a cell holding a marked span and one holding an input with its value set.
// Ids from `first` on, in preorder; the table goes into the mount element.
PatchList table_mount(orvan::reactive::NodeId first, int rows) {
    PatchList out;
    orvan::reactive::NodeId id = first;
    const auto table = id++;
    out.push_back(element(table, "table"));
    out.push_back(attribute(table, "class", "list"));
    for (int row = 0; row < rows; ++row) {
        const auto tr = id++;
        out.push_back(element(tr, "tr"));
        const auto td = id++, cell_text = id++;
        out.insert(out.end(), {element(td, "td"), text(cell_text, "行 " + std::to_string(row) + " <&>"),
                               insert(cell_text, td), insert(td, tr)});
        const auto marked = id++, span = id++, span_text = id++;
        out.insert(out.end(), {element(marked, "td"), element(span, "span"), attribute(span, "data-row", std::to_string(row)),
                               attribute(span, "title", "\"x\" 中"), text(span_text, "标记"), insert(span_text, span),
                               insert(span, marked), insert(marked, tr)});
        const auto field = id++, input = id++;
        out.insert(out.end(), {element(field, "td"), element(input, "input"),
                               {.op = Op::SetProperty, .id = input, .name = "value", .value = "值 " + std::to_string(row)},
                               insert(input, field), insert(field, tr)});
        out.push_back(insert(tr, table));
    }
    out.push_back(insert(table, 0));
    return out;
}

// The id of row `row`'s node `k` in table_mount's preorder (0 the row, 1 its first cell, ...).
orvan::reactive::NodeId row_node(orvan::reactive::NodeId first, int row, int k) {
    return first + 1 + static_cast<orvan::reactive::NodeId>(row) * 8 + static_cast<orvan::reactive::NodeId>(k);
}

}  // namespace

// A large new subtree goes to the page in one piece and is entered into its
// map only when something in it is addressed again: whatever comes first
// (a change deep inside, a new child of its root, an event from inside, its
// removal), the page matches the document and reports the right nodes.
TEST_F(WindowTest, LargeNewSubtreesStayAddressableNodeByNode) {
    constexpr orvan::reactive::NodeId kFirst = 100;
    struct Case {
        const char* name;
        std::vector<PatchList> then;  // after the mount
    };
    const auto set_text = [](orvan::reactive::NodeId id, std::string value) {
        return Patch{.op = Op::SetText, .id = id, .value = std::move(value)};
    };
    const auto remove = [](orvan::reactive::NodeId id) { return Patch{.op = Op::Remove, .id = id}; };
    const Case cases[] = {
        {"a text deep inside changes", {{set_text(row_node(kFirst, 17, 2), "改了")}}},
        {"the root gains a child, then a text after it changes",
         {{element(1, "tr"), text(2, "新"), insert(2, 1), insert(1, kFirst, row_node(kFirst, 3, 0))},
          {set_text(row_node(kFirst, 19, 2), "最后"), attribute(row_node(kFirst, 19, 4), "data-x", "y")}}},
        {"a row moves and another goes", {{insert(row_node(kFirst, 0, 0), kFirst), remove(row_node(kFirst, 5, 0))}}},
        {"the whole table goes, its ids come back", {{remove(kFirst)}, table_mount(kFirst, 12)}},
        {"a second table beside the first", {table_mount(kFirst + 1000, 8), {set_text(row_node(kFirst + 1000, 7, 2), "二")}}},
    };
    for (const Case& c : cases) {
        orvan::reactive::HeadlessDocument document;
        const PatchList mount = table_mount(kFirst, 20);
        document.apply(mount);
        host_->apply(mount);
        EXPECT_EQ(mount_html(), document.inner_html()) << c.name << ": the mount";
        EXPECT_EQ(evaluate("document.querySelectorAll('#main input')[19].value"), "值 19") << c.name;
        for (std::size_t i = 0; i < c.then.size(); ++i) {
            document.apply(c.then[i]);
            host_->apply(c.then[i]);
            EXPECT_EQ(mount_html(), document.inner_html()) << c.name << ": batch " << i;
        }
        host_->apply({remove(kFirst)});
        if (c.name == cases[4].name) host_->apply({remove(kFirst + 1000)});
        EXPECT_EQ(mount_html(), "") << c.name;
    }

    // Events from inside a subtree never addressed name their own node.
    host_->apply(table_mount(kFirst, 20));
    events_.clear();
    evaluate("document.querySelectorAll('#main span')[13].click()");
    ASSERT_TRUE(wait_for_events(1));
    EXPECT_EQ(events_[0].target, row_node(kFirst, 13, 4));
    evaluate("document.querySelectorAll('#main td')[7].click()");
    ASSERT_TRUE(wait_for_events(2));
    EXPECT_EQ(events_[1].target, row_node(kFirst, 2, 3));
    host_->apply({remove(kFirst)});
}

// Browsers now write "<" and ">" in attribute values as &lt; and &gt; too.
TEST_F(WindowTest, AttributeValuesWithAngleBracketsMatchTheDocument) {
    orvan::reactive::HeadlessDocument document;
    const PatchList render = {element(1, "a"), attribute(1, "title", "<b>x</b> & \"y\""), insert(1, 0)};
    document.apply(render);
    host_->apply(render);
    EXPECT_EQ(mount_html(), "<a title=\"&lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;\"></a>");
    EXPECT_EQ(mount_html(), document.inner_html());
}

namespace {

// As the page's encodeURIComponent writes UTF-8.
std::string uri_component(const std::string& text) {
    static constexpr std::string_view kKept = "-_.!~*'()";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) && byte < 0x80) {
            out += c;
        } else if (kKept.find(c) != std::string_view::npos) {
            out += c;
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

}  // namespace

// Texts reach the page as the very characters they hold, as text node data,
// attribute and property values; bytes that are not UTF-8 arrive as U+FFFD.
TEST_F(WindowTest, TextsOfEveryKindArriveIntact) {
    const std::string long_text = [] {
        std::string text;
        while (text.size() < 1'000'000) text += "长文本 \"quoted\" \\ 0123456789 ";
        return text;
    }();
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"\"double\" 'single' `back` \\ \\\\ \\u0041 \\n", "\"double\" 'single' `back` \\ \\\\ \\u0041 \\n"},
        {std::string("nul\0in the middle", 17), std::string("nul\0in the middle", 17)},
        {"line\xE2\x80\xA8sep\xE2\x80\xA9para\nnew\r\ttab\x7F", "line\xE2\x80\xA8sep\xE2\x80\xA9para\nnew\r\ttab\x7F"},
        {"</script><script>alert(1)</script>]);", "</script><script>alert(1)</script>]);"},
        {"bad \xFF\xFE and cut \xE4\xB8", "bad \xEF\xBF\xBD\xEF\xBF\xBD and cut \xEF\xBF\xBD"},
        {"\xF0\x9F\x98\x80 emoji, 中文, \xC2\xA0", "\xF0\x9F\x98\x80 emoji, 中文, \xC2\xA0"},
        {long_text, long_text},
    };
    orvan::reactive::NodeId id = 1;
    for (const Case& c : cases) {
        const orvan::reactive::NodeId p = id++, t = id++, input = id++;
        host_->apply({element(p, "p"), attribute(p, "title", c.text), text(t, c.text), insert(t, p), insert(p, 0),
                      element(input, "input"), insert(input, 0),
                      {.op = Op::SetProperty, .id = input, .name = "value", .value = c.text}});
        const std::string want = uri_component(c.shown);
        const std::string at = "document.getElementById('main').children[" + std::to_string(2 * (p / 3)) + "]";
        EXPECT_EQ(evaluate("encodeURIComponent(" + at + ".firstChild.data)"), want) << c.shown.substr(0, 40);
        EXPECT_EQ(evaluate("encodeURIComponent(" + at + ".title)"), want) << c.shown.substr(0, 40);
        // An input's value holds no line breaks, and WebKit keeps its first
        // 524,288 code units; the rest stays.
        EXPECT_EQ(evaluate("encodeURIComponent(" + at + ".nextSibling.value) === encodeURIComponent(" + at +
                           ".firstChild.data.replace(/[\\r\\n]/g, '').slice(0, 524288))"),
                  "true")
            << c.shown.substr(0, 40);
    }
    EXPECT_EQ(evaluate("document.querySelectorAll('#main > p').length"), "7");
}

TEST_F(WindowTest, PropertiesChangeTheElementNotItsHtml) {
    host_->apply({element(1, "input"), attribute(1, "type", "checkbox"), insert(1, 0),
                  {.op = Op::SetProperty, .id = 1, .name = "checked", .value = "true"},
                  element(2, "input"), insert(2, 0),
                  {.op = Op::SetProperty, .id = 2, .name = "value", .value = "中文 & <x>"}});
    EXPECT_EQ(mount_html(), "<input type=\"checkbox\"><input>");
    EXPECT_EQ(evaluate("document.querySelectorAll('input')[0].checked"), "true");
    EXPECT_EQ(evaluate("document.querySelectorAll('input')[1].value"), "中文 & <x>");
    host_->apply({{.op = Op::SetProperty, .id = 1, .name = "checked", .value = "false"}});
    EXPECT_EQ(evaluate("document.querySelectorAll('input')[0].checked"), "false");
}

TEST_F(WindowTest, ReportsClicksForTheNearestKnownNode) {
    host_->apply({element(1, "button"), insert(1, 0), element(2, "b"), insert(2, 1), text(3, "保存"), insert(3, 2)});
    // A node the host never made reports as its nearest known ancestor.
    evaluate("const i = document.createElement('i'); document.querySelector('b').append(i); i.click()");
    ASSERT_TRUE(wait_for_events(1));
    EXPECT_EQ(events_[0].target, 2u);
    evaluate("document.querySelector('button').dispatchEvent(new MouseEvent('click', {bubbles: true, ctrlKey: true}))");
    ASSERT_TRUE(wait_for_events(2));
    EXPECT_EQ(events_[1].target, 1u);
    EXPECT_EQ(events_[1].type, "click");
    EXPECT_EQ(events_[1].button, 0);
    EXPECT_TRUE(events_[1].modified);
    EXPECT_FALSE(events_[0].modified);
    // Clicks on the mount element itself belong to no node.
    evaluate("document.getElementById('main').click()");
    run_for(std::chrono::milliseconds(100));
    EXPECT_EQ(events_.size(), 2u);
}

TEST_F(WindowTest, ReportsInputValuesAndCheckBoxes) {
    host_->apply({element(1, "input"), insert(1, 0), element(2, "input"), attribute(2, "type", "checkbox"), insert(2, 0)});
    evaluate("const i = document.querySelector('input'); i.value = 'a\"b\\\\c 中文'; "
             "i.dispatchEvent(new Event('input', {bubbles: true}))");
    ASSERT_TRUE(wait_for_events(1));
    EXPECT_EQ(events_[0].target, 1u);
    EXPECT_EQ(events_[0].type, "input");
    EXPECT_EQ(events_[0].value, "a\"b\\c 中文");
    evaluate("document.querySelector('[type=checkbox]').click()");
    // A check box reports the click and then its new state.
    ASSERT_TRUE(wait_for_events(3));
    EXPECT_EQ(events_[1].type, "click");
    EXPECT_EQ(events_[2].type, "input");
    EXPECT_EQ(events_[2].target, 2u);
    EXPECT_EQ(events_[2].value, "true");
    evaluate("document.querySelector('[type=checkbox]').click()");
    ASSERT_TRUE(wait_for_events(5));
    EXPECT_EQ(events_[4].value, "false");
}

TEST_F(WindowTest, LinksAreReportedAndNeverNavigate) {
    host_->apply({element(1, "a"), attribute(1, "href", "https://example.org/download"), insert(1, 0),
                  element(2, "span"), insert(2, 1), text(3, "下载"), insert(3, 2)});
    evaluate("document.querySelector('span').click()");
    ASSERT_TRUE(wait_for_events(1));
    EXPECT_EQ(events_[0].target, 2u);
    evaluate("document.querySelector('a').dispatchEvent(new MouseEvent('auxclick', "
             "{bubbles: true, cancelable: true, button: 1}))");
    ASSERT_TRUE(wait_for_events(2));
    EXPECT_EQ(events_[1].target, 1u);
    EXPECT_EQ(events_[1].button, 1);
    // The page's own attempts are refused too.
    evaluate("location.href = 'https://example.org/elsewhere'");
    evaluate("window.open('https://example.org/popup')");
    run_for(std::chrono::milliseconds(500));
    EXPECT_EQ(evaluate("location.href"), "about:blank");
    EXPECT_STREQ(webkit_web_view_get_uri(host_->web_view()), "about:blank");
    EXPECT_EQ(mount_html(), "<a href=\"https://example.org/download\"><span>下载</span></a>");
}

TEST_F(WindowTest, OpensOnlyWebAddressesInTheBrowser) {
    std::filesystem::remove(opened_file());
    std::filesystem::remove(browser_environment_file());
    host_->open_external("file:///etc/passwd");
    host_->open_external("javascript:alert(1)");
    host_->open_external("https://example.org/a?b=1&c=中");
    ASSERT_TRUE(run_until([] { return read_file(opened_file()).find('\n') != std::string::npos; }))
        << "the default browser was not started";
    run_for(std::chrono::milliseconds(200));
    EXPECT_EQ(read_file(opened_file()), "https://example.org/a?b=1&c=中\n");
    // The window's WebKit tuning stays in the window.
    EXPECT_EQ(read_file(browser_environment_file()),
              "WEBKIT_DISABLE_DMABUF_RENDERER=unset\nGDK_GL=unset\n__EGL_VENDOR_LIBRARY_FILENAMES=unset\n");
}

TEST_F(WindowTest, OnlyTheContentProcessLoadsEglDrivers) {
    // The page is shown, so the content process has its EGL display; the
    // window process, which draws from shared memory, has no driver.
    const std::string maps = read_file("/proc/self/maps");
    EXPECT_EQ(maps.find("libEGL_mesa"), std::string::npos);
    EXPECT_EQ(maps.find("_dri.so"), std::string::npos);
    EXPECT_EQ(g_getenv("__EGL_VENDOR_LIBRARY_FILENAMES"), nullptr);
}

TEST(WindowHostStart, KeepsBatchesSentBeforeThePageLoaded) {
    WindowHost host(default_window_options());
    orvan::reactive::HeadlessDocument document;
    const PatchList early = {element(1, "p"), text(2, "早"), insert(2, 1), insert(1, 0)};
    const PatchList later = {element(3, "p"), text(4, "later"), insert(4, 3), insert(3, 0, 1)};
    host.apply(early);
    host.apply(later);
    document.apply(early);
    document.apply(later);
    ASSERT_FALSE(host.loaded());
    ASSERT_TRUE(run_until([&] { return host.loaded(); }));
    EXPECT_EQ(page_html(host), document.inner_html());
}

TEST(WindowHostStart, ALostPageLoadsAgainWithItsDocumentFirst) {
    WindowHost host(default_window_options());
    int loaded_calls = 0;
    int lost_calls = 0;
    host.on_loaded([&] { ++loaded_calls; });
    host.on_document_lost([&] {
        ++lost_calls;
        return PatchList{element(1, "p"), text(2, "原样"), insert(2, 1), insert(1, 0)};
    });
    // Lost before it ever loaded: the batches kept so far are still the whole document.
    bool lost_once = false;
    g_signal_connect(host.web_view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer lost) {
                         if (event != WEBKIT_LOAD_COMMITTED || *static_cast<bool*>(lost)) return;
                         *static_cast<bool*>(lost) = true;
                         webkit_web_view_terminate_web_process(view);
                     }),
                     &lost_once);
    host.apply({element(1, "p"), text(2, "早"), insert(2, 1), insert(1, 0)});
    ASSERT_TRUE(run_until([&] { return host.loaded(); }));
    g_signal_handlers_disconnect_by_data(host.web_view(), &lost_once);
    EXPECT_TRUE(lost_once);
    EXPECT_EQ(page_html(host), "<p>早</p>");
    EXPECT_EQ(lost_calls, 0);

    // Lost once loaded: the handler's document, then what came meanwhile.
    webkit_web_view_terminate_web_process(host.web_view());
    ASSERT_FALSE(host.loaded());
    host.apply({{.op = Op::SetText, .id = 2, .value = "之后"}, element(3, "i"), insert(3, 0)});
    ASSERT_TRUE(run_until([&] { return host.loaded(); }));
    EXPECT_EQ(page_html(host), "<p>之后</p><i></i>");
    EXPECT_EQ(lost_calls, 1);
    EXPECT_EQ(loaded_calls, 1);
}

TEST(WindowHostStart, TellsWhenTheUserClosesTheWindow) {
    WindowHost host(default_window_options());
    ASSERT_TRUE(run_until([&] { return host.loaded(); }));
    bool closed = false;
    host.on_closed([&] { closed = true; });
    gtk_window_close(GTK_WINDOW(host.window()));
    ASSERT_TRUE(run_until([&] { return closed; }));
    EXPECT_EQ(host.window(), nullptr);
    EXPECT_EQ(host.web_view(), nullptr);
    host.apply({element(1, "p")});  // dropped, no crash
}

