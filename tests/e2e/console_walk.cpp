/*
 * Walks the real console page by page for the walk tests, judging each step from settled
 * screenshots read by look_at and from the requests the service records. SetUp serves a local
 * account and adds two scripted routes: one holds the audit trail's load behind a gate, and one
 * appends releases whose downloads are a javascript: and a file: address. It also installs a shell
 * script as the default handler for http, https and javascript links, which logs every call it
 * gets to browser.log. start_signed_in must run first: it puts that script first on PATH, signs in
 * and keeps the issued token that serves, read_state and the header checks use. point_at_link and
 * open_page reach a page through the sidebar, wait_for_loaded decides when it has loaded, and
 * submit, press and expect_success drive and judge its forms.
 */
#include "e2e/console_walk.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "local_service/answer.hpp"

namespace orvan::e2e {

namespace {

using local_service::Answer;
using local_service::Json;
using local_service::RecordedRequest;

constexpr const char* kEmail = "walker@example.org";
constexpr const char* kPassword = "every page, one by one";

// Inside every sidebar link's box, clear of its text; the brand, which is no link.
constexpr int kLinkX = 100;
constexpr int kParkX = 100, kParkY = 30;
// Enough to scroll the sidebar or a page from one end to the other.
constexpr int kWheelNotches = 15;

// When the local service has no answer, the scripted route still replies, with a 404 envelope.
Answer forward(local_service::LocalService& local, const RecordedRequest& request) {
    auto answer = local.answer(request);
    return answer ? *answer : Answer::envelope(404, "no route", std::nullopt, 404);
}

// The service's releases and one more for each of `links`, whose download it is.
Answer with_releases_linking_to(Answer answer, const std::vector<std::string>& links) {
    // Parsing does not throw. A body that is not JSON, has no array data or has an empty one is
    // passed on unchanged, with no releases added.
    Json envelope = Json::parse(answer.body, nullptr, /*allow_exceptions=*/false);
    if (envelope.is_discarded() || !envelope["data"].is_array() || envelope["data"].empty()) return answer;
    // The first release is the template. Two links give versions 0.0.0-walk and 0.0.1-walk,
    // neither marked current.
    const Json model = envelope["data"].front();
    for (std::size_t i = 0; i < links.size(); ++i) {
        Json release = model;
        release["version"] = "0.0." + std::to_string(i) + "-walk";
        release["url"] = links[i];
        release["notes"] = "A download that must not reach the browser.";
        release["current"] = false;
        envelope["data"].push_back(std::move(release));
    }
    answer.body = local_service::json_text(envelope);
    return answer;
}

// Measured on WebKit's menu over a link (its four items) in the
// test's display: the menu's border and padding, and one item's height.
constexpr int kMenuPadding = 4;
constexpr int kMenuItemHeight = 25;

// A sidebar link under the pointer takes the second panel colour, the only
// highlight a link has (the current page's looks like the others).
bool lit_under_pointer(const Image& shot, const SidebarRow& row) {
    constexpr int x = 16;  // inside the rounded box, left of the text
    // Column 16 at the row's centre must be panel2; the lit band is then grown up and down while
    // it stays panel2. The band must reach past both the row's top and its bottom and be 28 to 40
    // px tall, so panel2 that does not enclose the row, or that has another height, does not
    // count.
    if (shot.pixel(x, row.y) != kPanel2) return false;
    int top = row.y, bottom = row.y;
    while (top > 0 && shot.pixel(x, top - 1) == kPanel2) --top;
    while (bottom + 1 < shot.height && shot.pixel(x, bottom + 1) == kPanel2) ++bottom;
    const int height = bottom - top + 1;
    return top < row.top && bottom > row.bottom && height >= 28 && height <= 40;
}

bool shows(const PageLook& look, Shows evidence) {
    // table_below and form both settle on any primary or danger button. The table of table_below
    // is checked only after scrolling, in wait_for_loaded.
    switch (evidence) {
        case Shows::tiles:
            return !look.tiles.empty();
        case Shows::table:
            return !look.table_rules.empty();
        case Shows::table_below:
        case Shows::form:
            return !look.primary_buttons.empty() || !look.danger_buttons.empty();
    }
    return false;
}

const char* evidence_name(Shows evidence) {
    switch (evidence) {
        case Shows::tiles:
            return "stat tiles";
        case Shows::table:
            return "a table";
        case Shows::table_below:
        case Shows::form:
            return "a form's button";
    }
    return "";
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

RequestMatch calls(std::string method, std::string path) {
    // Method and path are moved into the closure, so the matcher outlives its arguments.
    return [method = std::move(method), path = std::move(path)](const RecordedRequest& request) {
        return request.method == method && request.path() == path;
    };
}

void ConsoleWalk::LoaderGate::set(bool value) {
    {
        std::lock_guard lock(mutex);
        open = value;
    }
    // Waiters are woken after the lock is released; they read `open` under the lock.
    opened.notify_all();
}

void ConsoleWalk::LoaderGate::pass() {
    std::unique_lock lock(mutex);
    // Bounded, so that a failed test cannot leave the service waiting for good.
    (void)opened.wait_for(lock, std::chrono::seconds(60), [this] { return open; });
}

ConsoleWalk::ConsoleWalk() : ConsoleFixture("walk-") {}

void ConsoleWalk::SetUp() {
    ASSERT_NO_FATAL_FAILURE(ConsoleFixture::SetUp());
    // The service is started only after the audit route is in place.
    local_ = service_.serve_local({.email = kEmail, .password = kPassword});
    // Scripted routes answer first: these two pass the request on to the
    // local service, the audit trail's when its gate is open, the releases
    // with more whose downloads are hostile addresses.
    service_.on("GET", "/api/kernel/audit", [local = local_, gate = audit_gate_](const RecordedRequest& request) {
        gate->pass();
        return forward(*local, request);
    });
    auto started = service_.start();
    ASSERT_TRUE(started) << started.error();
    // These are built after start, from base_url: the first would request /pwned from this service
    // if it were ever run, so such a request shows up in its recorded requests.
    hostile_links_ = {"javascript:void(fetch('" + service_.base_url() + "/pwned'))", "file:///etc/hostname"};
    // This route is added only once hostile_links_ is filled, and its lambda keeps its own copy of
    // the links.
    service_.on("GET", "/api/releases", [local = local_, links = hostile_links_](const RecordedRequest& request) {
        return with_releases_linking_to(forward(*local, request), links);
    });
    install_browser_stand_in();
}

void ConsoleWalk::TearDown() {
    // Opens the gate before the fixture tears down, so a service thread waiting in pass returns at
    // once.
    audit_gate_->set(true);
    ConsoleFixture::TearDown();
}

// The console opens a link with GIO's default handler for its scheme: the
// stand-in is that handler for every scheme a page's link could carry, so
// that whatever the console hands on is written down.
void ConsoleWalk::install_browser_stand_in() {
    // The script appends all its arguments to browser.log as one line for each call.
    browser_log_ = scratch_ / "browser.log";
    const auto bin = scratch_ / "bin";
    std::filesystem::create_directories(bin);
    const auto script = bin / "walk-browser";
    write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + browser_log_.string() + "'\n");
    ::chmod(script.c_str(), 0755);

    const auto applications = scratch_ / "data" / "applications";
    std::filesystem::create_directories(applications);
    // Registers the script for http, https and javascript links. No file: handler is set up here.
    write_file(applications / "walk-browser.desktop",
               "[Desktop Entry]\nType=Application\nName=Walk browser\nExec=" + script.string() +
                   " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/javascript;\n"
                   "NoDisplay=true\n");
    write_file(scratch_ / "config" / "mimeapps.list",
               "[Default Applications]\nx-scheme-handler/http=walk-browser.desktop\n"
               "x-scheme-handler/https=walk-browser.desktop\nx-scheme-handler/javascript=walk-browser.desktop\n");
}

void ConsoleWalk::start_signed_in() {
    const char* path = std::getenv("PATH");
    ASSERT_NO_FATAL_FAILURE(
        start_console(1, {{"PATH", (scratch_ / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")}}));
    const auto window = wait_for_window();
    ASSERT_TRUE(window) << window.error() << console_output();
    ASSERT_NO_FATAL_FAILURE(sign_in(kEmail, kPassword,
                                    {.signed_out = "00-signed-out.png",
                                     .sign_in_page = "00-sign-in-page.png",
                                     .credentials = "00-credentials.png"}));
    // The login is searched for from the first recorded request, and the dashboard's status from
    // the one after it. Exactly one token must have been issued.
    const auto login = wait_for_request(calls("POST", "/api/auth/login"), 0, kStepLimit);
    ASSERT_TRUE(login) << "no sign-in after the click on 登录" << console_output();
    const auto issued = local_->account()->issued_tokens();
    ASSERT_EQ(issued.size(), 1u) << "the sign-in was refused; body: " << login->request.body;
    token_ = issued.front();
    const auto dashboard = wait_for_request(calls("GET", "/api/kernel/status"), login->index + 1, kStepLimit);
    ASSERT_TRUE(dashboard) << "the dashboard did not load after the sign-in" << console_output();
    ASSERT_TRUE(wait_for_settled_screen("00-signed-in.png", std::nullopt, kStepLimit));
}

std::set<std::filesystem::path> files_under(const std::filesystem::path& folder) {
    std::set<std::filesystem::path> files;
    std::error_code failed;
    // The error_code form never throws: the first error, whether from iteration or from
    // is_regular_file, ends the loop with the files found so far. The set keeps them sorted and
    // without duplicates.
    for (auto it = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, failed);
         !failed && it != std::filesystem::recursive_directory_iterator(); it.increment(failed)) {
        if (it->is_regular_file(failed)) files.insert(it->path());
    }
    return files;
}

void ConsoleWalk::choose_from_link_menu(const Box& link, int item, const std::string& name) {
    const auto before = wait_for_settled_screen("", std::nullopt, kStepLimit);
    if (!before) return;
    const int x = link.centre_x(), y = link.centre_y();
    // The 3 is the right button, which opens WebKit's context menu.
    if (!ok(desktop_->click(x, y, 3))) return;
    // GTK opens the menu with its corner at the pointer, to the lower right
    // while there is room.
    const Box below{x, y, std::min(320, before->width - x), std::min(260, before->height - y)};
    // A region that changes only counts once two consecutive captures agree on it, so a menu still
    // opening is not measured.
    const auto menu = changed_box_once_settled(*before, below, name);
    if (!menu) {
        ADD_FAILURE() << "no menu showed after a right-click on the link at " << describe(link) << " (see walk-" << name
                      << ")";
        return;
    }
    // WebKit's items are one text line each, padded as GTK pads menu items.
    const int clicked_y = menu->y + kMenuPadding + (2 * item - 1) * kMenuItemHeight / 2;
    if (!ok(desktop_->click(menu->x + menu->width / 2, clicked_y))) return;
    park_pointer();
    // The menu has gone (and whatever the click chose has been done).
    if (!wait_for_screen([&](const Image& now) { return now.same_within(*before, *menu); }, kStepLimit)) {
        (void)capture(name);
        ADD_FAILURE() << "the menu at " << describe(*menu) << " did not close after the click at y " << clicked_y
                      << " (see walk-" << name << ")";
    }
}

std::optional<Box> ConsoleWalk::changed_box_once_settled(const Image& before, const Box& within,
                                                         const std::string& name) {
    // `settled` is set only when a non-empty changed box equals the one from the previous capture.
    // When the time limit runs out first, the result is none.
    std::optional<Box> previous, settled;
    (void)wait_until(
        [&] {
            const auto shot = capture(name);
            if (!shot) return false;
            const auto box = shot->changed_box(before, within);
            if (box && box == previous) settled = box;
            previous = box;
            return settled.has_value();
        },
        kStepLimit);
    return settled;
}

void ConsoleWalk::park_pointer() { EXPECT_TRUE(ok(desktop_->move(kParkX, kParkY))); }

std::optional<SidebarRow> ConsoleWalk::point_at_link(const std::string& path) {
    // Three turns allow a look at one end, a scroll to the other end and one more look.
    for (int turn = 0; turn < 3; ++turn) {
        // A sidebar caught while it scrolls fits neither end: wait for it to come to rest.
        std::optional<SidebarView> view;
        std::string unread = "the screen did not settle";
        (void)wait_until(
            [&] {
                const auto shot = wait_for_settled_screen("", std::nullopt, kStepLimit);
                // Returning true on an unsettled screen ends the wait with `view` empty, so the
                // default message is reported.
                if (!shot) return true;
                auto read = read_sidebar(*shot);
                // A sidebar that cannot be read is retried until the limit, and its last reason is
                // kept for the failure.
                if (!read) {
                    unread = read.error();
                    return false;
                }
                view = std::move(*read);
                return true;
            },
            kStepLimit);
        if (!view) {
            (void)capture("sidebar-unread.png");
            ADD_FAILURE() << unread << " (see walk-sidebar-unread.png)";
            return std::nullopt;
        }
        if (const auto row = view->row_of(path)) {
            if (!ok(desktop_->move(kLinkX, row->y))) return std::nullopt;
            const bool lit = wait_until(
                [&] {
                    const auto now = capture();
                    return now && lit_under_pointer(*now, *row);
                },
                kStepLimit);
            if (!lit) {
                (void)capture("sidebar-unlit.png");
                ADD_FAILURE() << "the sidebar row at y " << row->y << ", taken for the link to " << path
                              << ", did not light up under the pointer (see walk-sidebar-unlit.png)";
                return std::nullopt;
            }
            return row;
        }
        // Its link is in the part of the sidebar scrolled out of view.
        if (!ok(desktop_->wheel(kLinkX, view->height / 2, kWheelNotches, view->at_top ? Wheel::down : Wheel::up))) {
            return std::nullopt;
        }
    }
    ADD_FAILURE() << "the sidebar showed no link to " << path << " at either end";
    return std::nullopt;
}

bool ConsoleWalk::serves(const PageVisit& visit) const {
    // Asks the local service directly, with the token, and sends no HTTP request. It only tells
    // whether a route answers.
    RecordedRequest probe{.method = std::string(visit.loader_method), .target = std::string(visit.loader_path)};
    probe.headers.push_back({"Authorization", "Bearer " + token_});
    return local_->answer(probe).has_value();
}

std::optional<Image> ConsoleWalk::open_page(const PageVisit& visit, const std::string& name) {
    const bool loads = !visit.loader_method.empty();
    // A page with no loader counts as served.
    const bool served = !loads || serves(visit);
    if (!served) {
        ADD_FAILURE() << "the local service does not serve " << visit.loader_method << " " << visit.loader_path
                      << " yet: " << visit.path << " is opened, but what it shows and its actions are not checked";
    }
    // The first page opened learns what the loading text looks like: its
    // loads wait at the service until its loading screen has been seen.
    const bool learn = served && !loading_text_ && visit.loader_path == "/api/kernel/audit";

    const auto row = point_at_link(std::string(visit.path));
    if (!row) return std::nullopt;
    // The gate is closed before the click, so the audit load waits in pass while the loading
    // screen is captured.
    if (learn) audit_gate_->set(false);
    // The count is taken before the click, so only requests the click caused can match.
    const std::size_t from = service_.request_count();
    if (!ok(desktop_->click(kLinkX, row->y))) return std::nullopt;
    park_pointer();

    if (loads) {
        const auto loader =
            wait_for_request(calls(std::string(visit.loader_method), std::string(visit.loader_path)), from, kStepLimit);
        if (!loader) {
            // Reopens the gate so the service is not left waiting on a failed step.
            audit_gate_->set(true);
            (void)capture(name + ".png");
            ADD_FAILURE() << "no " << visit.loader_method << " " << visit.loader_path
                          << " after the click on the link to " << visit.path << " (see walk-" << name << ".png)"
                          << console_output();
            return std::nullopt;
        }
        if (visit.sends == Sends::token) {
            EXPECT_EQ(loader->request.header("Authorization"), "Bearer " + token_) << visit.loader_path;
            EXPECT_EQ(loader->request.header_count("Authorization"), 1u) << visit.loader_path;
        } else {
            EXPECT_EQ(loader->request.header_count("Authorization"), 0u)
                << "the public page " << visit.path << " sent a token with " << visit.loader_path;
        }
    }
    if (!served) {
        (void)wait_for_settled_screen(name + ".png", std::nullopt, kStepLimit);
        return std::nullopt;
    }
    if (learn) {
        const auto loading = wait_for_settled_screen(name + "-loading.png", std::nullopt, kStepLimit);
        audit_gate_->set(true);
        // The loaded screen must settle and differ from the loading one; the difference between
        // the two is the text learnt, inside the loading shot's content box.
        const auto loaded = loading ? wait_for_settled_screen("", loading, kStepLimit) : std::nullopt;
        if (loading && loaded) loading_text_ = LoadingText::learn(*loading, *loaded, look_at(*loading).content);
        if (!loading_text_) {
            ADD_FAILURE() << "no loading text was found on walk-" << name
                          << "-loading.png: the pages' loading text is not checked";
        }
    }
    return wait_for_loaded(visit, name);
}

std::optional<Image> ConsoleWalk::wait_for_loaded(const PageVisit& visit, const std::string& name) {
    const std::string file = name + ".png";
    std::optional<Image> previous;
    std::optional<Image> settled;
    PageLook look;
    std::optional<Box> loading;
    (void)wait_until(
        [&] {
            auto shot = capture(file);
            if (!shot) return false;
            // A shot is judged only when it equals the previous capture. It settles on an error
            // box, or on the page's evidence with no loading text showing.
            if (*shot == previous) {
                look = look_at(*shot);
                loading = loading_text_ ? loading_text_->find(*shot, look.content) : std::nullopt;
                if (!look.error_boxes.empty() || (!loading && shows(look, visit.shows))) settled = *shot;
            }
            previous = std::move(*shot);
            return settled.has_value();
        },
        kStepLimit);
    if (!settled) {
        // The failure names the loading text when the last judged shot still showed it, and the
        // missing evidence otherwise.
        if (loading) {
            ADD_FAILURE() << visit.path << " still shows its loading text at " << describe(*loading) << " (see walk-"
                          << file << ")";
        } else {
            ADD_FAILURE() << visit.path << " shows no " << evidence_name(visit.shows) << " (see walk-" << file << "; "
                          << describe(look) << ")";
        }
        return std::nullopt;
    }
    if (!look.error_boxes.empty()) {
        ADD_FAILURE() << visit.path << " shows an error box at " << describe(look.error_boxes.front()) << " (see walk-"
                      << file << ")" << console_output();
        return std::nullopt;
    }
    if (visit.shows != Shows::table_below) return settled;

    // Its list lies below the window's bottom edge.
    const auto below = scroll_content(Wheel::down);
    if (!below) return std::nullopt;
    (void)capture(name + "-below.png");
    const PageLook lower = look_at(*below);
    EXPECT_FALSE(lower.table_rules.empty()) << visit.path << " shows no table below its form (see walk-" << name
                                            << "-below.png; " << describe(lower) << ")";
    EXPECT_TRUE(lower.error_boxes.empty()) << visit.path << " shows an error box below its form";
    if (loading_text_) {
        EXPECT_FALSE(loading_text_->find(*below, lower.content)) << visit.path << " still loads below its form";
    }
    return scroll_content(Wheel::up);
}

std::optional<Image> ConsoleWalk::scroll_content(Wheel direction) {
    const auto before = capture();
    if (!before) return std::nullopt;
    const PageLook look = look_at(*before);
    // Scrolls 15 notches at the centre of the content box, so the sidebar does not scroll instead.
    if (!ok(desktop_->wheel(look.content.centre_x(), look.content.centre_y(), kWheelNotches, direction))) {
        return std::nullopt;
    }
    // Waits for a settled screen that differs from the one before the scroll.
    auto after = wait_for_settled_screen("", *before, kStepLimit);
    park_pointer();
    if (!after) ADD_FAILURE() << "the page did not scroll " << (direction == Wheel::down ? "down" : "up");
    return after;
}

std::optional<Seen> ConsoleWalk::submit(const Image& page, const Form& form, const RequestMatch& sent) {
    const PageLook look = look_at(page);
    const auto& buttons = form.kind == ButtonKind::primary  ? look.primary_buttons
                          : form.kind == ButtonKind::danger ? look.danger_buttons
                                                            : look.plain_buttons;
    if (form.button >= buttons.size()) {
        ADD_FAILURE() << "the page has no button #" << form.button << " of its kind (" << describe(look) << ")";
        return std::nullopt;
    }
    const Box button = buttons[form.button];

    // The form's inputs: between the button and the nearest button above it.
    int top = 0;
    // The form's top is the lowest bottom edge among buttons of any kind that end above the chosen
    // button. With a button ending at y 136 and the chosen one at y 400, inputs must lie wholly
    // between 136 and 400.
    for (const auto* kind : {&look.primary_buttons, &look.danger_buttons, &look.plain_buttons}) {
        for (const Box& other : *kind) {
            if (other.y + other.height <= button.y) top = std::max(top, other.y + other.height);
        }
    }
    std::vector<Box> fields;
    for (const Box& field : look.fields) {
        if (field.y >= top && field.y + field.height <= button.y) fields.push_back(field);
    }
    // The count includes the form's empty (nullopt) entries: every input in the band must be
    // accounted for.
    if (fields.size() != form.fields.size()) {
        ADD_FAILURE() << fields.size() << " inputs above the button at " << describe(button) << ", not "
                      << form.fields.size();
        return std::nullopt;
    }

    // Click the first input to fill, type, and Tab on through the rest to
    // the check box or the button. WebKit queues pointer and key events
    // apart, so each step waits for the focus ring where it has moved to:
    // keys arrive in order, so the ring on the button proves every key has.
    const auto first = std::ranges::find_if(form.fields, [](const auto& text) { return text.has_value(); });
    const bool typing = first != form.fields.end();
    std::optional<Box> box;
    if (form.tick) {
        for (const Box& candidate : look.check_boxes) {
            // The loop keeps the last check box in look.check_boxes that lies below the last input
            // (or the form's top) and above the button.
            if (candidate.y > (fields.empty() ? top : fields.back().y) && candidate.y < button.y) box = candidate;
        }
        if (!box) {
            ADD_FAILURE() << "no check box above the button at " << describe(button);
            return std::nullopt;
        }
    }
    if (typing) {
        const auto start = static_cast<std::size_t>(first - form.fields.begin());
        if (!ok(desktop_->click(fields[start].centre_x(), fields[start].centre_y()))) return std::nullopt;
        for (std::size_t i = start; i < fields.size(); ++i) {
            // Each Tab is checked by the focus ring reaching the next input before anything more
            // is typed.
            if (!wait_for_focus(fields[i], kStepLimit)) {
                (void)capture("focus-lost.png");
                ADD_FAILURE() << "the input at " << describe(fields[i]) << " did not take the focus"
                              << " (see walk-focus-lost.png)";
                return std::nullopt;
            }
            if (form.fields[i] && !ok(desktop_->type(*form.fields[i]))) return std::nullopt;
            if (!ok(desktop_->key("Tab"))) return std::nullopt;
        }
        // After the last Tab the focus must be on the check box when the form ticks one, and on
        // the button otherwise.
        const Box next = box ? *box : button;
        if (!wait_for_focus(next, kStepLimit)) {
            (void)capture("focus-lost.png");
            ADD_FAILURE() << "the " << (box ? "check box" : "button") << " at " << describe(next)
                          << " did not take the focus after the last input (see walk-focus-lost.png)";
            return std::nullopt;
        }
        const auto typed = capture();
        if (!typed) return std::nullopt;
        for (std::size_t i = start; i < fields.size(); ++i) {
            // Only inputs given non-empty text must show text afterwards.
            if (form.fields[i] && !form.fields[i]->empty() && !shows_text(*typed, fields[i])) {
                (void)capture("text-missing.png");
                ADD_FAILURE() << "the input at " << describe(fields[i]) << " shows no text after typing"
                              << " (see walk-text-missing.png)";
                return std::nullopt;
            }
        }
    }
    // Without typing, the check box is clicked directly. The change is judged against a capture
    // taken just before the click.
    if (box) {
        const auto unticked = capture();
        if (!unticked || !ok(desktop_->click(box->centre_x(), box->centre_y()))) return std::nullopt;
        if (!wait_for_change(*box, *unticked, kStepLimit)) {
            ADD_FAILURE() << "the check box at " << describe(*box) << " did not change when clicked";
            return std::nullopt;
        }
    }
    return press(button, sent);
}

std::optional<Seen> ConsoleWalk::press(const Box& button, const RequestMatch& sent) {
    // The count is taken before the click, so an earlier matching request cannot satisfy the wait.
    const std::size_t from = service_.request_count();
    if (!ok(desktop_->click(button.centre_x(), button.centre_y()))) return std::nullopt;
    park_pointer();
    auto seen = wait_for_request(sent, from, kStepLimit);
    if (!seen) {
        ADD_FAILURE() << "the expected request did not follow the click on " << describe(button) << console_output();
    }
    return seen;
}

std::optional<Image> ConsoleWalk::expect_success(const std::string& name, const Image& before) {
    const PageLook earlier = look_at(before);
    std::optional<Image> previous;
    std::optional<Image> settled;
    PageLook look;
    (void)wait_until(
        [&] {
            auto shot = capture(name);
            if (!shot) return false;
            if (*shot == previous) {
                look = look_at(*shot);
                // A success box counts as new when none showed before, or when the area of the
                // first one differs from the earlier screenshot. The same message left in place
                // does not count.
                const bool new_ok = !look.ok_boxes.empty() &&
                                    (earlier.ok_boxes.empty() || !shot->same_within(before, look.ok_boxes.front()));
                // An error box also ends the wait, so that it can be reported at once rather than
                // after the time limit.
                if (!look.error_boxes.empty() || new_ok) settled = *shot;
            }
            previous = std::move(*shot);
            return settled.has_value();
        },
        kStepLimit);
    if (!settled) {
        ADD_FAILURE() << "no new success box showed (see walk-" << name << "; " << describe(look) << ")";
        return std::nullopt;
    }
    if (!look.error_boxes.empty()) {
        ADD_FAILURE() << "an error box showed instead of a success box (see walk-" << name << ")" << console_output();
        return std::nullopt;
    }
    return settled;
}

std::expected<Json, std::string> ConsoleWalk::read_state(const std::string& target) const {
    // Goes to the local service directly with the token, not through HTTP.
    RecordedRequest request{.method = "GET", .target = target, .version = "HTTP/1.1"};
    request.headers.push_back({"Authorization", "Bearer " + token_});
    const auto answer = local_->answer(request);
    if (!answer) return std::unexpected("the service does not serve GET " + target);
    const Json envelope = Json::parse(answer->body, nullptr, /*allow_exceptions=*/false);
    if (envelope.is_discarded() || !envelope.is_object()) return std::unexpected("GET " + target + ": " + answer->body);
    // A missing code reads as -1, so an envelope without one is refused like a non-zero code.
    if (envelope.value("code", -1) != 0) return std::unexpected("GET " + target + " refused: " + answer->body);
    return envelope["data"];
}

bool ConsoleWalk::wait_for_state(const std::string& target, const std::function<bool(const Json&)>& holds) {
    std::string last;
    const bool held = wait_until(
        [&] {
            const auto data = read_state(target);
            // Keeps the last data as JSON text, or the last error, for the failure message, which
            // shows its first 2000 characters.
            last = data ? local_service::json_text(*data) : data.error();
            return data && holds(*data);
        },
        kStepLimit);
    if (!held) ADD_FAILURE() << "GET " << target << " never showed the change; last: " << last.substr(0, 2000);
    return held;
}

std::vector<std::string> ConsoleWalk::browser_calls() const {
    std::vector<std::string> calls;
    std::istringstream lines(read_bytes(browser_log_));
    // One entry for each line of browser.log, that is, one for each call the handler script
    // received.
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
    return calls;
}

}  // namespace orvan::e2e
