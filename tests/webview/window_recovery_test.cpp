// WebKit's content process dying under a rendered document: the host loads
// the page again and rebuilds the document from the runtime's tree, with
// every component's state as it was, and events keep arriving.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "window_runtime_fixture.hpp"

using namespace orvan::reactive;
using namespace orvan::webview;
using namespace orvan::webview::testing;

namespace {

// The content processes this test program started that still run.
std::vector<pid_t> content_processes() {
    // Walks /proc and keeps the children of this test process whose command name is the truncated
    // WebKit content process name.
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Skips the entries in /proc that are not processes, such as self or meminfo.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string line;
        // A process that exits between the listing and this read leaves the line empty, and the
        // bounds check below skips it.
        std::getline(std::ifstream(entry.path() / "stat"), line);
        // pid (comm) state ppid ...; the kernel cuts comm to 15 bytes.
        const std::size_t open = line.find('(');
        // rfind, because the command name may itself hold ')'. For "77 (WebKitWebProces) S 12
        // ...", the state 'S' is at close+2 and the parent's pid begins at close+4.
        const std::size_t close = line.rfind(')');
        // Requiring close+4 <= size keeps line[close+2] and the strtol start inside the string.
        if (open == std::string::npos || close == std::string::npos || close + 4 > line.size()) continue;
        const std::string comm = line.substr(open + 1, close - open - 1);
        const char state = line[close + 2];
        const pid_t parent = static_cast<pid_t>(std::strtol(line.c_str() + close + 4, nullptr, 10));
        // A killed child that has not yet been reaped still has an entry, in state Z; leaving it
        // out keeps the count at live processes.
        if (comm == "WebKitWebProces" && parent == getpid() && state != 'Z') {
            found.push_back(static_cast<pid_t>(std::stoi(name)));
        }
    }
    return found;
}

// The texts of the labels inside `widget`, in order.
std::vector<std::string> labels_of(GtkWidget* widget) {
    // Collects the labels depth first, in the children's order. Buttons are not descended into, so
    // the reload button's own label is not in the result.
    std::vector<std::string> texts;
    if (GTK_IS_LABEL(widget)) {
        texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    } else if (GTK_IS_CONTAINER(widget) && !GTK_IS_BUTTON(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* at = children; at; at = at->next) {
            for (std::string& text : labels_of(GTK_WIDGET(at->data))) texts.push_back(std::move(text));
        }
        // Only the list is freed; gtk_container_get_children does not give ownership of the
        // widgets.
        g_list_free(children);
    }
    return texts;
}

class WindowRecoveryTest : public WindowRuntimeTest {
protected:
    // A crash as the system gives it. The earlier cases' processes are on
    // their way out; once they are gone, the one left is this window's.
    void kill_content_process() {
        // Waiting for exactly one process makes front() this window's process and not a leftover
        // one.
        ASSERT_TRUE(run_until([] { return content_processes().size() == 1; }))
            << content_processes().size() << " content processes";
        // SIGKILL cannot be caught, so the process dies with no cleanup of its own.
        ASSERT_EQ(::kill(content_processes().front(), SIGKILL), 0);
        wait_for_reload();
    }

    // A loss caused through WebKit's API, with no pid to find.
    void terminate_content_process() {
        webkit_web_view_terminate_web_process(host_->web_view());
        wait_for_reload();
    }

    // The page first has to be seen as lost; waiting only for loaded() would pass at once, before
    // the loss was noticed.
    void wait_for_reload() {
        ASSERT_TRUE(run_until([&] { return !host_->loaded(); })) << "the page was not lost";
        ASSERT_TRUE(run_until([&] { return host_->loaded(); })) << "the page was not loaded again";
    }

    // Searches the headless document, whose NodeIds are the ones the runtime dispatches to; the
    // first match in descendants() order wins.
    std::optional<NodeId> element_with_id(const std::string& id) const {
        for (NodeId node : document_.descendants()) {
            if (document_.attribute(node, "id") == id) return node;
        }
        return std::nullopt;
    }

    std::string list_texts() { return evaluate("[...document.querySelectorAll('li')].map(li => li.textContent).join('|')"); }
};

}  // namespace

// Builds state of every kind before the crash: text, a property, a checkbox, a textarea, moved and
// removed keyed rows, and the root's sign-in.
TEST_F(WindowRecoveryTest, KilledContentProcessComesBackWithTheSameDocument) {
    act(in_page("#add", ".click()"));
    act(in_page("#add", ".click()"));
    act(in_page("#name", ".value = '<b>李</b> & x'; ") +
        in_page("#name", ".dispatchEvent(new Event('input', {bubbles: true}))"));
    act(in_page("#flag", ".click()"));
    act(in_page("#note", ".value = '第一行\\n第二行'; ") +
        in_page("#note", ".dispatchEvent(new Event('input', {bubbles: true}))"));
    act(in_page("#reverse", ".click()"));
    // The list starts as [a < b, &amp; stays text, "引号" 'x', 中文]. Reversing puts 中文 first, and
    // dropping removes it, which leaves the three items checked below.
    act(in_page("#drop", ".click()"));
    act(in_page("#sign-in", ".click()"));
    expect_same_html("before the crash");

    kill_content_process();
    // ASSERT inside the helper only returns from the helper, so the test stops here itself.
    if (HasFatalFailure()) return;
    expect_same_html("after the page came back");
    EXPECT_EQ(evaluate(in_page("#count", ".textContent")), "次数 2");
    EXPECT_EQ(evaluate(in_page("#account", ".textContent")), "已登录 li@example.org");
    EXPECT_EQ(list_texts(), "\"引号\" 'x'|&amp; stays text|a < b");
    // Properties are not in the HTML: the typed text and the tick come back too.
    EXPECT_EQ(evaluate(in_page("#name", ".value")), "<b>李</b> & x");
    EXPECT_EQ(evaluate(in_page("#flag", ".checked")), "true");
    EXPECT_EQ(evaluate(in_page("#note", ".value")), "第一行\n第二行");

    // The new page knows the nodes under the ids the runtime uses.
    act(in_page("#add", ".click()"));
    expect_same_html("after a click on the new page");
    EXPECT_EQ(evaluate(in_page("#count", ".textContent")), "次数 3");
    act(in_page("#reverse", ".click()"));
    expect_same_html("after moving rows on the new page");
    // A second reverse of the three remaining rows puts them back in their first order.
    EXPECT_EQ(list_texts(), "a < b|&amp; stays text|\"引号\" 'x'");
    act(in_page("#drop", ".click()"));
    expect_same_html("after removing a row on the new page");
}

TEST_F(WindowRecoveryTest, TheRouteAndTheSignInStay) {
    act(in_page("#sign-in", ".click()"));
    act(in_page("a.nav", ".click()"));
    expect_same_html("on the other page");

    terminate_content_process();
    if (HasFatalFailure()) return;
    expect_same_html("after the page came back");
    EXPECT_EQ(evaluate(in_page("#other", ".textContent")), "其他页面");
    EXPECT_EQ(evaluate(in_page("#account", ".textContent")), "已登录 li@example.org");
    // Following a router link never loads a new URL, so the page stays at about:blank even after
    // the rebuild.
    EXPECT_EQ(evaluate("location.href"), "about:blank");

    act(in_page("a.home", ".click()"));
    expect_same_html("back on the home page");
    // The home page renders again with its counter at the initial value; only the account, held at
    // the root, carried over.
    EXPECT_EQ(evaluate(in_page("#count", ".textContent")), "次数 0");
}

TEST_F(WindowRecoveryTest, BatchesMadeWhileThePageLoadsFollowTheRebuiltDocument) {
    act(in_page("#add", ".click()"));
    const NodeId add = element_with_id("add").value();
    const NodeId name = element_with_id("name").value();

    webkit_web_view_terminate_web_process(host_->web_view());
    ASSERT_TRUE(run_until([&] { return !host_->loaded(); }));
    // Counts the renders from this point on; each render is one apply on the headless document.
    const std::size_t before = document_.apply_calls();
    // Dispatched straight to the runtime, because the page is down and cannot send events.
    runtime_->dispatch({.target = add, .type = "click"});
    runtime_->dispatch({.target = name, .type = "input", .value = "重载中"});
    ASSERT_TRUE(run_until([&] { return document_.apply_calls() > before; }));
    // The render must land while the page is still away, so that the rebuild has to take it from
    // the runtime's tree.
    ASSERT_FALSE(host_->loaded()) << "the page loaded before the render it should wait for";
    ASSERT_TRUE(run_until([&] { return host_->loaded(); }));

    expect_same_html("after the page came back");
    // One click before the loss and one made while the page was down.
    EXPECT_EQ(evaluate(in_page("#count", ".textContent")), "次数 2");
    EXPECT_EQ(evaluate(in_page("#name", ".value")), "重载中");
}

TEST_F(WindowRecoveryTest, GivesUpOnAPageThatKeepsDyingUnused) {
    // Use of the page in between starts the count again.
    for (int loss = 1; loss < WindowHost::kLossesWithoutUse; ++loss) terminate_content_process();
    if (HasFatalFailure()) return;
    // A use in between starts the count again, so a second run of N-1 losses still does not give
    // up.
    act(in_page("#add", ".click()"));
    for (int loss = 1; loss < WindowHost::kLossesWithoutUse; ++loss) terminate_content_process();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(host_->given_up());
    expect_same_html("after the page came back each time");

    // The Nth loss in a row with no use between makes the host give up.
    webkit_web_view_terminate_web_process(host_->web_view());
    ASSERT_TRUE(run_until([&] { return host_->given_up(); }));
    // Leaves time for any reload to start, so the check below would see one.
    run_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(host_->loaded());
    EXPECT_NE(host_->window(), nullptr);
    // Renders still run; their batches go nowhere.
    const std::size_t before = document_.apply_calls();
    runtime_->dispatch({.target = element_with_id("add").value(), .type = "click"});
    ASSERT_TRUE(run_until([&] { return document_.apply_calls() > before; }));
    EXPECT_FALSE(host_->loaded());

    // The window says so in place of the frozen page, and offers to try again.
    EXPECT_TRUE(gtk_widget_get_mapped(host_->notice()));
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(host_->web_view())));
    // Both notice labels, in widget order; labels_of leaves out the button's label.
    EXPECT_EQ(labels_of(host_->notice()),
              (std::vector<std::string>{WindowHost::kGaveUpNotice, WindowHost::kGaveUpNoticeEnglish}));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(host_->reload_button())), WindowHost::kReloadButton);

    gtk_button_clicked(GTK_BUTTON(host_->reload_button()));
    ASSERT_TRUE(run_until([&] { return host_->loaded(); })) << "the page was not loaded again";
    EXPECT_FALSE(host_->given_up());
    EXPECT_FALSE(gtk_widget_get_visible(host_->notice()));
    EXPECT_TRUE(gtk_widget_get_mapped(GTK_WIDGET(host_->web_view())));
    // The click made while the notice showed is in the rebuilt document.
    expect_same_html("after loading the page again from the notice");
    // The click at the earlier act and the one dispatched while the notice showed.
    EXPECT_EQ(evaluate(in_page("#count", ".textContent")), "次数 2");
    act(in_page("#add", ".click()"));
    EXPECT_EQ(evaluate(in_page("#count", ".textContent")), "次数 3");

    // The count starts anew.
    for (int loss = 1; loss < WindowHost::kLossesWithoutUse; ++loss) terminate_content_process();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(host_->given_up());
    expect_same_html("after two more losses");
}
