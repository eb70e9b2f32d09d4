#include "pages/pages.hpp"

#include <coroutine>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/client/operations_site.hpp"
#include "api/records/site_records.hpp"
#include "model/auth_state.hpp"
#include "platform/async/executor.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/actions.hpp"
#include "ui/page_frame.hpp"
#include "ui/table.hpp"
#include "ui/widgets.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

namespace {

// The adds of one page, one after another. An add reads the list and saves
// it whole, so of two adds that overlapped, the list saved last would lack
// the other's entry. An add waits here until every earlier add has saved or
// failed. The page owns the queue: leaving it drops the waiting adds with
// the page's other tasks.
class AddQueue : public std::enable_shared_from_this<AddQueue> {
    struct Waiter {
        std::coroutine_handle<> add;
        bool called = false;   // its turn has come, its resumption is posted
        bool dropped = false;  // its add was destroyed before it went on
    };

public:
    // Held by the add under way; dropping it hands the turn on.
    class Turn {
    public:
        explicit Turn(std::shared_ptr<AddQueue> queue) : queue_(std::move(queue)) {}
        Turn(Turn&& other) noexcept : queue_(std::move(other.queue_)) {}
        Turn& operator=(Turn&&) = delete;
        ~Turn() {
            if (queue_) queue_->hand_on();
        }

    private:
        std::shared_ptr<AddQueue> queue_;
    };

    // Awaited by an add before it reads the list: goes on at once when no
    // add is under way, else once the turn comes, from the main executor.
    class Waiting {
    public:
        explicit Waiting(std::shared_ptr<AddQueue> queue) : queue_(std::move(queue)) {}
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;
        ~Waiting() {
            if (!waiter_) return;
            waiter_->dropped = true;
            // Its turn had come: it goes to the next one.
            if (waiter_->called) queue_->hand_on();
        }

        bool await_ready() {
            if (queue_->busy_) return false;
            queue_->busy_ = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> add) {
            waiter_ = std::make_shared<Waiter>();
            waiter_->add = add;
            queue_->waiting_.push_back(waiter_);
        }
        Turn await_resume() {
            waiter_.reset();
            return Turn(queue_);
        }

    private:
        std::shared_ptr<AddQueue> queue_;
        std::shared_ptr<Waiter> waiter_;
    };

    Waiting wait_turn() { return Waiting(shared_from_this()); }

private:
    // Posted rather than resumed here: the turn may end while a task is
    // being destroyed.
    void hand_on() {
        while (!waiting_.empty()) {
            std::shared_ptr<Waiter> next = std::move(waiting_.front());
            waiting_.pop_front();
            if (next->dropped) continue;
            next->called = true;
            async::main_executor().post([next] {
                if (!next->dropped) next->add.resume();
            });
            return;
        }
        busy_ = false;
    }

    bool busy_ = false;
    std::deque<std::shared_ptr<Waiter>> waiting_;
};

Task<std::expected<std::vector<api::NavItem>, std::string>> load_site_nav(std::string token) {
    co_return co_await api::site_nav_list(std::move(token));
}

// Reads the list anew, whatever the table shows, and saves it whole with the
// new entry last, numbered by the count read.
Task<ui::Outcome> add_nav_item(std::string token, std::shared_ptr<AddQueue> queue, std::string label,
                               std::string link) {
    auto waiting = queue->wait_turn();
    const AddQueue::Turn turn = co_await waiting;

    auto read = co_await api::site_nav_list(token);
    if (!read) co_return std::unexpected(std::move(read.error()));
    std::vector<api::NavItem> navigation = std::move(*read);
    const api::NavItem added{
        .label = std::move(label),
        .href = std::move(link),
        .order = static_cast<std::int32_t>(navigation.size()),
        .external = false,
    };
    navigation.push_back(added);
    co_return ui::outcome_of(co_await api::site_nav_save(std::move(token), std::move(navigation)), "已更新导航");
}

// The link as plain text; the rows carry no buttons.
Node render_nav_rows(const std::vector<api::NavItem>& navigation) {
    return ui::Table({"标签", "链接"}, navigation, [](const api::NavItem& item) {
        return ui::Cells{text(item.label), text(item.href)};
    });
}

}  // namespace

Node SiteNav::render() const {
    const AuthState auth = use_context<AuthState>();
    auto label = use_state("");
    auto link = use_state("");
    auto queue = use_state([] { return std::make_shared<AddQueue>(); });
    const ui::Messages messages = ui::use_messages();
    auto reload = ui::use_reload();
    auto navigation = ui::use_list_loader(auth.token_text(), reload, &load_site_nav);
    const ui::Actions actions(auth, messages, reload);

    const auto on_nav_add_click = [=] { actions.launch(add_nav_item, queue.peek(), label.peek(), link.peek()); };

    return ui::PageFrame(auth, "官网：导航",
                         {
                             ui::MessageBoxes(messages),
                             ui::Card("新增导航项",
                                      {
                                          ui::BoundField("标签", label),
                                          ui::BoundField("链接", link),
                                          ui::Button("btn primary", "添加", on_nav_add_click),
                                      }),
                             ui::Card("当前导航", ui::Loaded(navigation, render_nav_rows)),
                         });
}

}  // namespace orvan::pages
