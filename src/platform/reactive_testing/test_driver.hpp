// TestDriver: mounts a component tree on a headless document and drives it
// like a user, for the tests of pages and widgets.
//
//   TestDriver app([] { return component<Login>(); });    // mounted, queue run until idle
//   app.type(query().tag("input").attr("type", "password"), "secret");
//   ASSERT_TRUE(app.click(query().tag("button").text("登录")));
//   app.settle();                                          // wait for the network
//   EXPECT_EQ(app.html(), "<div class=\"center-box\">...</div>");
//
// The driver installs its own QueueExecutor as the main executor. click()
// and type() run what they cause on the main queue without waiting for
// background work; settle() also waits for background work to report back.
// To look at a page while its loads are still out, construct with
// `settle_after_mount` false.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/queue_executor.hpp"
#include "platform/reactive_testing/headless_document.hpp"
#include "platform/reactive/node.hpp"
#include "platform/reactive_testing/query.hpp"
#include "platform/reactive/runtime.hpp"

namespace orvan::reactive {

class TestDriver {
public:
    explicit TestDriver(std::function<Node()> root, bool settle_after_mount = true);
    // Unmounts, then lets cancelled background work report back.
    ~TestDriver();
    TestDriver(const TestDriver&) = delete;
    TestDriver& operator=(const TestDriver&) = delete;

    // Runs the main queue until it is empty and no background work is out.
    // False when `limit` passed first.
    bool settle(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Runs what is queued (and what that queues) without waiting.
    void drain();

    // The mount element's innerHTML.
    std::string html() const { return document_.inner_html(); }

    // The first matching element in document order.
    std::optional<NodeId> find(const Query& query) const;
    std::vector<NodeId> find_all(const Query& query) const;

    // A click on the element; false (and nothing happens) when none matches.
    void click(NodeId element, int button = 0, bool modified = false);
    bool click(const Query& query, int button = 0, bool modified = false);
    // Replaces the element's value, as typing does, and reports an input event.
    void type(NodeId element, std::string_view text);
    bool type(const Query& query, std::string_view text);
    // Ticks or clears a check box and reports an input event.
    void set_checked(NodeId element, bool on);

    std::optional<std::string> attribute(NodeId element, std::string_view name) const;
    std::optional<std::string> property(NodeId element, std::string_view name) const;
    std::string text(NodeId element) const { return document_.text_content(element); }
    std::string outer_html(NodeId element) const { return document_.outer_html(element); }

    // Hrefs handed to Host::open_external, in order.
    const std::vector<std::string>& opened_external() const { return document_.opened_external(); }

    HeadlessDocument& document() { return document_; }
    const HeadlessDocument& document() const { return document_; }
    async::QueueExecutor& executor() { return executor_; }

private:
    void dispatch(const HostEvent& event);

    async::QueueExecutor executor_;  // first: the runtime and background work post to it
    HeadlessDocument document_;
    std::unique_ptr<Runtime> runtime_;
};

}  // namespace orvan::reactive
