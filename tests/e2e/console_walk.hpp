// The walk's fixture: the console signed in against the local service, with
// a stand-in for the default browser that writes down what it is handed,
// and the user's ways through the window: a sidebar link found and clicked,
// a page's loaded content told apart from its loading text and error box,
// a card's inputs typed into and its button pressed. What the service holds
// afterwards is read back in-process, so that the walk's record of requests
// stays the console's alone.
//
//   auto page = open_page(kPageVisits[0], "01-kernel-audit");
//   auto sent = submit(*page, {.fields = {std::nullopt, "subject"}}, calls("POST", "/api/kernel/audit"));
//   auto done = expect_success("01-kernel-audit-appended.png", *page);
//   auto audit = read_state("/api/kernel/audit");
#pragma once

#include <condition_variable>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e/console_fixture.hpp"
#include "e2e/console_look.hpp"
#include "e2e/sidebar.hpp"
#include "e2e/walk_pages.hpp"
#include "local_service/local_service.hpp"
#include "local_service/reply.hpp"

namespace orvan::e2e {

using RequestMatch = std::function<bool(const local_service::RecordedRequest&)>;

// Every regular file below `folder`.
[[nodiscard]] std::set<std::filesystem::path> files_under(const std::filesystem::path& folder);

// The request with this method and path (the target up to its "?").
[[nodiscard]] RequestMatch calls(std::string method, std::string path);

class ConsoleWalk : public ConsoleFixture {
protected:
    ConsoleWalk();
    void SetUp() override;
    void TearDown() override;

    // Starts the console and signs in through its window; sets token_.
    void start_signed_in();

    // Opens the page with a click on its sidebar link and checks what it
    // shows: its loader's request (with the issued token or without any),
    // then, on the settled screen kept as <name>.png, no loading text, no
    // error box and the evidence of its content. The screenshot, or none
    // when the page could not be told loaded (the failure is reported).
    std::optional<Image> open_page(const PageVisit& visit, const std::string& name);

    enum class ButtonKind { primary, danger, plain };
    struct Form {
        ButtonKind kind = ButtonKind::primary;
        std::size_t button = 0;  // of the page's buttons of that kind, top to bottom
        // The inputs between the button and the one above it, top to bottom:
        // the text to type, or none to leave the input as it is.
        std::vector<std::optional<std::string>> fields;
        bool tick = false;  // the check box between the last input and the button
    };
    // Types into the form's inputs, ticks its box and presses its button;
    // the request that followed, none after a reported failure.
    std::optional<Seen> submit(const Image& page, const Form& form, const RequestMatch& sent);
    // A click on `button`; the request that followed.
    std::optional<Seen> press(const Box& button, const RequestMatch& sent);

    // The settled screen (kept as <name>) once the action's outcome shows
    // in a success box new since `before`; a failure when an error box shows.
    std::optional<Image> expect_success(const std::string& name, const Image& before);

    // The `data` of GET `target` from the service, with the issued token.
    [[nodiscard]] std::expected<local_service::Json, std::string> read_state(const std::string& target) const;
    // Polls `target` until `holds` is true of its data (the service may still
    // be carrying out the request it has received); false after the limit.
    bool wait_for_state(const std::string& target, const std::function<bool(const local_service::Json&)>& holds);

    // What the browser stand-in was handed so far, one address a line.
    [[nodiscard]] std::vector<std::string> browser_calls() const;

    // Opens the context menu on `link` with the menu button and clicks where
    // its `item`th item (from 1) stands in a menu of WebKit's usual items;
    // the menu is kept as <name>. Fails when no menu shows.
    void choose_from_link_menu(const Box& link, int item, const std::string& name);

    // Scrolls the page's content by wheel notches and waits for it to settle.
    std::optional<Image> scroll_content(Wheel direction);
    // The pointer to a place where it lights nothing up.
    void park_pointer();

    std::shared_ptr<local_service::LocalService> local_;
    std::string token_;
    std::optional<LoadingText> loading_text_;
    // Addresses that must never reach the browser nor act in the window,
    // served as more releases: a script that would call the service, a
    // local file. Set once the service listens.
    std::vector<std::string> hostile_links_;

private:
    // The sidebar row of `path`, scrolled into view, with the pointer on it
    // and its highlight on that row.
    std::optional<SidebarRow> point_at_link(const std::string& path);
    // Where `before` and the screen differ within `within`, once that has
    // stayed the same on two screenshots in a row (kept as <name>).
    std::optional<Box> changed_box_once_settled(const Image& before, const Box& within, const std::string& name);
    std::optional<Image> wait_for_loaded(const PageVisit& visit, const std::string& name);
    // Whether the service has an operation behind the page's loader.
    [[nodiscard]] bool serves(const PageVisit& visit) const;
    void install_browser_stand_in();

    // Holds the audit trail's loads while closed, so that its loading text can be seen.
    struct LoaderGate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = true;
        void set(bool value);
        void pass();
    };
    std::shared_ptr<LoaderGate> audit_gate_ = std::make_shared<LoaderGate>();
    std::filesystem::path browser_log_;
};

}  // namespace orvan::e2e
