// The whole console, page by page, in the real window: signed in through its
// own inputs, every sidebar link clicked, each page told loaded (its
// loader's request at the service, and on the screen no loading text, no
// error box, and its tiles or table), then one action on every page that
// has one, typed and clicked as a user would and judged by what the local
// service holds afterwards and by the success box. The releases' downloads
// go to a stand-in for the default browser; script and file addresses must
// not, and WebKit's menu on them can neither open nor download them.
// Screenshots and logs land in <build>/e2e-artifacts/walk-*.
#include "e2e/console_walk.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "local_service/account_service.hpp"

namespace orvan::e2e {
namespace {

using local_service::Json;

// Parses without exceptions, so a body that is not JSON becomes a discarded value. That value
// equals no expected object, and the EXPECT_EQ checks below then fail instead of throwing.
Json body_of(const Seen& seen) { return Json::parse(seen.request.body, nullptr, /*allow_exceptions=*/false); }

// The first element of a JSON list whose `key` is `value`, or null.
Json find_in(const Json& list, std::string_view key, const std::string& value) {
    // A non-array yields null, so the callers' is_object() checks fail. This covers a null field
    // and a discarded parse.
    if (!list.is_array()) return nullptr;
    for (const Json& item : list) {
        // contains() is checked first because a const operator[] on a missing key is not allowed
        // in nlohmann::json. A field that is not a string never equals `value`.
        if (item.is_object() && item.contains(key) && item[std::string(key)] == value) return item;
    }
    return nullptr;
}

// Matches whole elements only: a list of numbers, or of objects, never contains the text.
bool contains_text(const Json& list, const std::string& value) {
    if (!list.is_array()) return false;
    return std::ranges::find(list, Json(value)) != list.end();
}

// Wall-clock milliseconds since the Unix epoch, the unit the deadline_ms field is compared in
// below.
std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Each action gets the loaded page's screenshot and its file prefix. Most follow one order: submit
// the form, check the request body, wait for the success box, then poll the service until its data
// shows the change.
class WalkThroughTheConsole : public ConsoleWalk {
protected:
    using Action = void (WalkThroughTheConsole::*)(const Image& page, const std::string& name);

    // One action a page, by route.
    const std::map<std::string_view, Action> actions_{
        {"/kernel/audit", &WalkThroughTheConsole::append_audit_entry},
        {"/kernel/inflight", &WalkThroughTheConsole::create_inflight_item},
        {"/kernel/consents", &WalkThroughTheConsole::record_consent},
        {"/kernel/gate", &WalkThroughTheConsole::ask_the_gate},
        {"/kernel/halt", &WalkThroughTheConsole::halt_then_resume},
        {"/kernel/breaches", &WalkThroughTheConsole::register_breach},
        {"/kernel/backups", &WalkThroughTheConsole::back_up_now},
        {"/assets/providers", &WalkThroughTheConsole::register_provider},
        {"/assets/plugins", &WalkThroughTheConsole::grant_plugin_capability},
        {"/assets/devices", &WalkThroughTheConsole::register_device},
        {"/saas/subscriptions", &WalkThroughTheConsole::subscribe_to_plan},
        {"/saas/orders", &WalkThroughTheConsole::order_then_pay},
        {"/site/pages", &WalkThroughTheConsole::edit_site_page},
        {"/site/posts", &WalkThroughTheConsole::publish_site_post},
        {"/site/nav", &WalkThroughTheConsole::add_navigation_item},
        {"/system/settings", &WalkThroughTheConsole::change_setting},
        {"/system/releases", &WalkThroughTheConsole::follow_download_links},
    };

    void append_audit_entry(const Image& page, const std::string& name) {
        // Mixes non-ASCII text into the subject, so typing in the window must carry it unchanged
        // into the request body and the stored entry.
        const std::string subject = "巡检 walk audit";
        // The kind keeps its "note".
        const auto sent = submit(page, {.fields = {std::nullopt, subject}}, calls("POST", "/api/kernel/audit"));
        // submit has already reported the failure; stopping here keeps later steps from judging a
        // form that never sent.
        if (!sent) return;
        EXPECT_EQ(body_of(*sent), Json({{"kind", "note"}, {"subject", subject}}));
        (void)expect_success(name + "-appended.png", page);
        // Reads only front(), so it holds only when the new entry is listed first among the 100
        // fetched.
        wait_for_state("/api/kernel/audit?limit=100&offset=0", [&](const Json& entries) {
            return !entries.empty() && entries.front()["subject"] == subject && entries.front()["kind"] == "note";
        });
    }

    void create_inflight_item(const Image& page, const std::string& name) {
        const std::string title = "walk: renew the walk certificate";
        // 24 × 3,600,000 ms puts the deadline 24 hours ahead. It is typed as decimal digits, so
        // the body must carry the same integer.
        const std::int64_t deadline = now_ms() + 24 * 3'600'000;
        const auto sent =
            submit(page, {.fields = {title, std::to_string(deadline)}}, calls("POST", "/api/kernel/inflight"));
        if (!sent) return;
        EXPECT_EQ(body_of(*sent)["deadline_ms"], deadline);
        (void)expect_success(name + "-created.png", page);
        wait_for_state("/api/kernel/inflight", [&](const Json& items) {
            const Json item = find_in(items, "title", title);
            return item.is_object() && item["deadline_ms"] == deadline;
        });
    }

    void record_consent(const Image& page, const std::string& name) {
        const std::string subject = "walk-calendar";
        const std::string statement = "walk: you may read my calendar";
        // An empty expiry means "never".
        const auto sent =
            submit(page, {.fields = {subject, statement, std::nullopt}}, calls("POST", "/api/kernel/consents"));
        if (!sent) return;
        (void)expect_success(name + "-recorded.png", page);
        wait_for_state("/api/kernel/consents", [&](const Json& consents) {
            const Json consent = find_in(consents, "subject", subject);
            // An expiry left empty must be stored as 0, and the typed statement comes back under
            // "utterance".
            return consent.is_object() && consent["utterance"] == statement && consent["expires_at"] == 0;
        });
    }

    void ask_the_gate(const Image& page, const std::string& name) {
        const std::string description = "walk: send the weekly report to finance";
        // "email" is typed into the second input as the outlet.
        const auto sent = submit(page, {.fields = {description, "email"}}, calls("POST", "/api/kernel/gate"));
        if (!sent) return;
        EXPECT_EQ(body_of(*sent), Json({{"description", description}, {"outlet", "email"}}));
        // The decision shows in the success box below the card.
        (void)expect_success(name + "-decided.png", page);
        // limit=1 fetches only the newest audit entry. The gate's decision must therefore be the
        // last thing written to the trail.
        wait_for_state("/api/kernel/audit?limit=1", [&](const Json& entries) {
            return !entries.empty() && entries.front()["kind"] == "gate" &&
                   entries.front()["payload"]["description"] == description;
        });
    }

    void halt_then_resume(const Image& page, const std::string& name) {
        const std::string reason = "walk: maintenance window";
        // The scope keeps its "kernel"; the button "停止" is the danger one.
        const auto halt = submit(page, {.kind = ButtonKind::danger, .fields = {std::nullopt, reason}},
                                 calls("POST", "/api/kernel/halt"));
        if (!halt) return;
        EXPECT_EQ(body_of(*halt), Json({{"scope", "kernel"}, {"reason", reason}}));
        // The halted screenshot is kept because the resume step both finds its button on it and
        // judges its own success box against it.
        const auto halted = expect_success(name + "-halted.png", page);
        wait_for_state("/api/kernel/audit?limit=1", [&](const Json& entries) {
            return !entries.empty() && entries.front()["kind"] == "halt" && entries.front()["subject"] == "kernel" &&
                   entries.front()["payload"]["reason"] == reason;
        });
        // The audit check above runs even when no settled screen came. Only the resume step needs
        // that screen.
        if (!halted) return;

        // The success box pushed the card down: "恢复" is found again.
        const PageLook look = look_at(*halted);
        ASSERT_FALSE(look.primary_buttons.empty()) << "no 恢复 button on walk-" << name << "-halted.png";
        // After the halt, the topmost primary button is taken as 恢复.
        const auto resume = press(look.primary_buttons.front(), calls("POST", "/api/kernel/resume"));
        if (!resume) return;
        (void)expect_success(name + "-resumed.png", *halted);
        wait_for_state("/api/kernel/audit?limit=1", [&](const Json& entries) {
            return !entries.empty() && entries.front()["kind"] == "resume" && entries.front()["subject"] == "kernel";
        });
    }

    void register_breach(const Image& page, const std::string& name) {
        const std::string violated = "walk: nothing leaves unconfirmed";
        const std::string impact = "walk: a draft went to the wrong list";
        const auto sent = submit(page, {.fields = {violated, impact}}, calls("POST", "/api/kernel/breaches"));
        if (!sent) return;
        (void)expect_success(name + "-registered.png", page);
        wait_for_state("/api/kernel/breaches", [&](const Json& breaches) {
            const Json breach = find_in(breaches, "violated", violated);
            return breach.is_object() && breach["impact"] == impact;
        });
    }

    void back_up_now(const Image& page, const std::string& name) {
        // The count before the click gives the target: for example, 3 backups before means the
        // wait holds at 4.
        const auto before = read_state("/api/kernel/backups");
        ASSERT_TRUE(before) << before.error();
        // No inputs: the card's first primary button is pressed alone.
        const auto sent = submit(page, {.fields = {}}, calls("POST", "/api/kernel/backups"));
        if (!sent) return;
        const auto done = expect_success(name + "-backed-up.png", page);
        wait_for_state("/api/kernel/backups",
                       [&](const Json& backups) { return backups.size() == before->size() + 1; });
        // The reloaded list has one row more.
        if (done) {
            // Each table row adds one rule on the screen. For example, 4 rules before the backup
            // must become 5 after it.
            EXPECT_EQ(look_at(*done).table_rules.size(), look_at(page).table_rules.size() + 1)
                << "the list did not grow by one row (see walk-" << name << "-backed-up.png)";
        }
    }

    void register_provider(const Image& page, const std::string& name) {
        const std::string provider = "walk-provider";
        // The protocol keeps its "openai"; the key goes into the password input.
        const auto sent =
            submit(page, {.fields = {provider, std::nullopt, "https://models.walk.example/v1", "walk-large", api_key_}},
                   calls("POST", "/api/providers"));
        if (!sent) return;
        const Json body = body_of(*sent);
        EXPECT_EQ(body["name"], provider);
        EXPECT_EQ(body["api_key"], api_key_) << "the service did not receive the typed API key";
        (void)expect_success(name + "-registered.png", page);
        wait_for_state("/api/providers", [&](const Json& providers) {
            const Json added = find_in(providers, "name", provider);
            return added.is_object() && added["base_url"] == "https://models.walk.example/v1";
        });
    }

    void grant_plugin_capability(const Image& page, const std::string& name) {
        const std::string capability = "clipboard.read";
        const auto sent =
            submit(page, {.fields = {"web-clipper", capability}}, calls("POST", "/api/plugins/web-clipper/grant"));
        if (!sent) return;
        EXPECT_EQ(body_of(*sent), Json({{"capability", capability}}));
        (void)expect_success(name + "-granted.png", page);
        wait_for_state("/api/plugins", [&](const Json& plugins) {
            const Json plugin = find_in(plugins, "id", "web-clipper");
            // The grant counts only when the plugin's capabilities list holds the exact string.
            return plugin.is_object() && contains_text(plugin["capabilities"], capability);
        });
    }

    void register_device(const Image& page, const std::string& name) {
        const std::string device = "walk-laptop";
        // The platform keeps its "windows".
        const auto sent = submit(page, {.fields = {device, std::nullopt}}, calls("POST", "/api/devices"));
        if (!sent) return;
        (void)expect_success(name + "-registered.png", page);
        wait_for_state("/api/devices", [&](const Json& view) {
            // The devices are nested under "devices" in the view the service returns, not returned
            // as a bare list.
            const Json added = find_in(view["devices"], "name", device);
            return added.is_object() && added["platform"] == "windows";
        });
    }

    void subscribe_to_plan(const Image& page, const std::string& name) {
        // The only input holds the plan id.
        const auto sent = submit(page, {.fields = {"team"}}, calls("POST", "/api/subscriptions"));
        if (!sent) return;
        EXPECT_EQ(body_of(*sent), Json({{"plan_id", "team"}}));
        (void)expect_success(name + "-subscribed.png", page);
        // The subscription is a single object, not a list, so its plan_id is read directly.
        wait_for_state("/api/subscriptions",
                       [](const Json& subscription) { return subscription["plan_id"] == "team"; });
    }

    void order_then_pay(const Image& page, const std::string& name) {
        // Orders present before the click let the new one be told apart by an id absent from this
        // list.
        const auto before = read_state("/api/orders");
        ASSERT_TRUE(before) << before.error();
        const auto sent = submit(page, {.fields = {"team"}}, calls("POST", "/api/orders"));
        if (!sent) return;
        const auto placed = expect_success(name + "-placed.png", page);
        std::string id;
        std::size_t row = 0;
        // Records the id and list index of the first order not in `before`. The wait holds once
        // that order is pending for the team plan.
        wait_for_state("/api/orders", [&](const Json& orders) {
            for (std::size_t i = 0; i < orders.size(); ++i) {
                // get<std::string> expects every order's id to be a string.
                if (find_in(*before, "id", orders[i]["id"].get<std::string>()).is_null()) {
                    id = orders[i]["id"];
                    row = i;
                    return orders[i]["status"] == "pending" && orders[i]["plan_id"] == "team";
                }
            }
            return false;
        });
        // Pays only when a settled screen showed and a new order was found before the poll's
        // limit.
        if (!placed || id.empty()) return;

        // The new order's row, in the service's order: its "支付" button is
        // the plain one in that row, below the form's "下单".
        const PageLook look = look_at(*placed);
        ASSERT_FALSE(look.primary_buttons.empty());
        std::vector<Box> pay_buttons;
        // Plain buttons below the topmost primary one (下单) are taken as the rows' 支付 buttons.
        for (const Box& button : look.plain_buttons) {
            if (button.y > look.primary_buttons.front().y) pay_buttons.push_back(button);
        }
        // For example, 2 orders before gives 3 pay buttons. `row` indexes them, which matches only
        // if the screen lists the rows in the service's order.
        ASSERT_EQ(pay_buttons.size(), before->size() + 1)
            << "one 支付 button a row was expected (see walk-" << name << "-placed.png)";
        // The pay request's path is built from the new order's id, so the matcher accepts only
        // that order being paid.
        const auto paid = press(pay_buttons[row], calls("POST", "/api/orders/" + id + "/pay"));
        if (!paid) return;
        (void)expect_success(name + "-paid.png", *placed);
        wait_for_state("/api/orders", [&](const Json& orders) {
            const Json order = find_in(orders, "id", id);
            return order.is_object() && order["status"] == "paid";
        });
    }

    void edit_site_page(const Image& page, const std::string& name) {
        // A draft until now; the box publishes it.
        const std::string slug = "careers";
        const std::string title = "Careers at Orvan (walk)";
        // The content holds a newline, so the input must be a multi-line one that keeps it.
        const std::string content = "walk: we are hiring\nsecond line";
        const auto before = read_state("/api/site/pages");
        ASSERT_TRUE(before) << before.error();
        // A precondition: the seeded careers page must still be a draft, or the ticked box would
        // prove nothing about publishing.
        ASSERT_EQ(find_in(*before, "slug", slug)["published"], false) << "the seeded page is no draft any more";
        const auto sent = submit(
            page, {.fields = {slug, title, content}, .tick = true}, [&](const local_service::RecordedRequest& request) {
                return request.method == "PUT" && request.path().ends_with("/api/site/pages/" + slug);
            });
        if (!sent) return;
        const Json body = body_of(*sent);
        EXPECT_EQ(body["content"], content);
        // Ticking the box must set published to true in the body.
        EXPECT_EQ(body["published"], true);
        (void)expect_success(name + "-saved.png", page);
        wait_for_state("/api/site/pages", [&](const Json& pages) {
            const Json stored = find_in(pages, "slug", slug);
            return stored.is_object() && stored["title"] == title && stored["content"] == content &&
                   stored["published"] == true;
        });
    }

    void publish_site_post(const Image& page, const std::string& name) {
        const std::string slug = "walk-notes";
        const auto sent =
            submit(page, {.fields = {slug, "Notes from a walk", "walk: every page, one by one"}, .tick = true},
                   calls("POST", "/api/site/posts"));
        if (!sent) return;
        (void)expect_success(name + "-published.png", page);
        wait_for_state("/api/site/posts", [&](const Json& posts) {
            const Json post = find_in(posts, "slug", slug);
            return post.is_object() && post["published"] == true;
        });
    }

    void add_navigation_item(const Image& page, const std::string& name) {
        // The label goes into the first input and the href into the second.
        const auto sent = submit(page, {.fields = {"Walk", "/walk"}}, calls("POST", "/api/site/nav"));
        if (!sent) return;
        (void)expect_success(name + "-added.png", page);
        wait_for_state("/api/site/nav", [](const Json& items) {
            const Json item = find_in(items, "label", "Walk");
            return item.is_object() && item["href"] == "/walk";
        });
    }

    void change_setting(const Image& page, const std::string& name) {
        // The key keeps its "rate_limit_per_min".
        const auto sent = submit(page, {.fields = {std::nullopt, "240"}}, calls("POST", "/api/settings"));
        if (!sent) return;
        // The value travels as the string "240".
        EXPECT_EQ(body_of(*sent), Json({{"key", "rate_limit_per_min"}, {"value", "240"}}));
        (void)expect_success(name + "-saved.png", page);
        // The stored setting is compared with the number 240, so the wait holds only if the
        // service keeps the typed string as a number.
        wait_for_state("/api/settings", [](const Json& settings) { return settings["rate_limit_per_min"] == 240; });
    }

    // Each row's "下载" is a link; the console hands a web address to the
    // default browser and keeps a script or file address to itself. WebKit's
    // own menu on those two can neither open nor download them: its first
    // and third items, where "Open Link" and "Download Linked File" stood,
    // are clicked on each, and nothing may reach the service or the folders.
    void follow_download_links(const Image& page, const std::string& name) {
        const auto releases = read_state("/api/releases");
        ASSERT_TRUE(releases) << releases.error();
        // At least two served releases are needed, because both their web links are clicked.
        ASSERT_GE(releases->size(), 2u);
        const PageLook look = look_at(page);
        const std::size_t served = releases->size();
        // The served releases' links come first and the hostile ones after them, which is how they
        // are indexed below.
        ASSERT_EQ(look.links.size(), served + hostile_links_.size()) << "one 下载 link a release was expected";
        const std::string first = (*releases)[0]["url"];
        const std::string second = (*releases)[1]["url"];
        ASSERT_TRUE(first.starts_with("https://")) << first;

        // The pointer is parked after each click so that no hover highlight stays on the later
        // screenshots.
        const auto click = [&](const Box& link) {
            EXPECT_TRUE(ok(desktop_->click(link.centre_x(), link.centre_y())));
            park_pointer();
        };
        click(look.links.front());
        EXPECT_TRUE(wait_until([&] { return !browser_calls().empty(); }, kStepLimit))
            << "the browser stand-in was never started" << console_output();
        // The hostile addresses, then a web address after them: once that
        // one has arrived, the others would have too.
        for (std::size_t i = 0; i < hostile_links_.size(); ++i) {
            // Hostile link i sits at index served + i. The console must name the address it kept
            // back in its log.
            click(look.links[served + i]);
            EXPECT_TRUE(wait_until(
                [&] { return read_bytes(console_log_).find(hostile_links_[i]) != std::string::npos; }, kStepLimit))
                << "the console did not report the address it kept back: " << hostile_links_[i] << console_output();
        }
        click(look.links[1]);
        EXPECT_TRUE(wait_until([&] { return browser_calls().size() >= 2; }, kStepLimit));
        // Exactly the two web addresses, in click order: no hostile address reached the browser.
        EXPECT_EQ(browser_calls(), (std::vector<std::string>{first, second}));

        // A baseline of files and requests, so only what the menu items set off is examined below.
        const auto files_before = files_under(scratch_);
        const std::size_t requests_before = service_.request_count();
        for (std::size_t i = 0; i < hostile_links_.size(); ++i) {
            for (const int item : {1, 3}) {
                // For example, i = 0 and item 3 gives "<name>-menu-1-3.png".
                const std::string shot = name + "-menu-" + std::to_string(i + 1) + "-" + std::to_string(item) + ".png";
                choose_from_link_menu(look.links[served + i], item, shot);
            }
        }
        // What a menu item set off has had time to arrive.
        (void)wait_for_settled_screen(name + "-after-menus.png", std::nullopt, kStepLimit);
        // An extra second after the screen settled, for requests or files that arrive late.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto requests = service_.requests();
        // Only requests after the baseline are checked, so the walk's earlier calls cannot match.
        for (std::size_t i = requests_before; i < requests.size(); ++i) {
            EXPECT_FALSE(requests[i].path().starts_with("/pwned"))
                << "a link's script reached the service: " << requests[i].target;
        }
        for (const auto& file : files_under(scratch_)) {
            if (files_before.contains(file)) continue;
            const std::string relative = file.lexically_relative(scratch_).string();
            // New files may appear only under the console's data/ and cache/ folders.
            EXPECT_TRUE(relative.starts_with("data/") || relative.starts_with("cache/"))
                << "a file appeared in the test's folders: " << relative;
            // A new file whose name holds "hostname" is taken as a saved download.
            EXPECT_EQ(file.filename().string().find("hostname"), std::string::npos)
                << "a download was saved: " << relative;
        }
        EXPECT_EQ(browser_calls().size(), 2u) << "a menu item handed an address to the browser";
    }

    // A fresh key each run, at most 32 random characters after the prefix. Its presence in the
    // output can then only come from this test's typing.
    std::string api_key_ = "sk-walk-" + local_service::random_token().substr(0, 32);
};

TEST_F(WalkThroughTheConsole, OpensEveryPageFromTheSidebarAndRunsEachPagesAction) {
    std::vector<std::string> walked, linked;
    for (const PageVisit& visit : kPageVisits) walked.emplace_back(visit.path);
    for (const SidebarEntry& link : sidebar_links()) linked.push_back(link.path);
    std::ranges::sort(walked);
    std::ranges::sort(linked);
    // Sorted copies compare the two lists as multisets. A duplicate or missing route on either
    // side fails, whatever the order.
    ASSERT_EQ(walked, linked) << "the walk's pages are not the sidebar's links";

    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    // A fatal failure during sign-in ends the test here, because no page can be opened without a
    // session.
    ASSERT_NO_FATAL_FAILURE(start_signed_in());
    const auto signed_in = Clock::now();

    for (std::size_t i = 0; i < std::size(kPageVisits); ++i) {
        const PageVisit& visit = kPageVisits[i];
        SCOPED_TRACE(std::string(visit.path));
        char number[8];
        // For example, i = 0 gives "01". The 8-byte buffer holds the digits and the terminator;
        // past 99 the number simply grows to three digits.
        std::snprintf(number, sizeof number, "%02zu", i + 1);
        const std::string name = std::string(number) + "-" + route_name(visit.path);
        const auto page_started = Clock::now();
        const auto page = open_page(visit, name);
        // A page that could not be told loaded has its failure reported already. Its action is
        // skipped and the walk moves on.
        if (page) {
            // Pages with no entry in actions_ are only opened and timed.
            if (const auto action = actions_.find(visit.path); action != actions_.end()) {
                (this->*action->second)(*page, name);
            }
        }
        std::printf("walk: %-20s %5.1f s\n", std::string(visit.path).c_str(),
                    std::chrono::duration<double>(Clock::now() - page_started).count());
    }
    const auto walked_all = Clock::now();

    // The console ends with its window; its output never held the API key.
    const auto window = wait_for_window();
    ASSERT_TRUE(window) << window.error();
    // Closing the window must be enough to end the console.
    ASSERT_TRUE(ok(desktop_->close_window(*window)));
    const auto ended = console_->wait_for_exit(kStepLimit);
    ASSERT_TRUE(ended) << "the console still runs 30 s after its window was closed" << console_output();
    // The console must exit normally with status 0. Otherwise the wait status is described
    // alongside its output.
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << describe_wait_status(*ended) << console_output();
    const std::string output = read_bytes(console_log_);
    // The key typed on the providers page must not appear anywhere in the console's log.
    EXPECT_EQ(output.find(api_key_), std::string::npos)
        << "the console's output (walk-console-1.log) holds the API key";
    // Every address the browser received must be a web address, not only the two checked on the
    // releases page.
    for (const std::string& address : browser_calls()) {
        EXPECT_TRUE(address.starts_with("https://")) << "the browser was handed " << address;
    }

    const auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
    std::printf("walk: signed in after %.1f s, every page after %.1f s more, %.1f s in all\n",
                seconds(started, signed_in), seconds(signed_in, walked_all), seconds(started, Clock::now()));
}

}  // namespace
}  // namespace orvan::e2e
