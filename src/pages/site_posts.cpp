/*
 * Manages the service's blog posts with the same layout as the pages screen. Form state for the
 * slug, title, content and published flag feeds publish_site_post through ui::Actions. A list
 * loaded with the token and a reload handle shows one row per post, each with a delete button that
 * carries its slug.
 */
#include "pages/pages.hpp"

#include <expected>
#include <string>
#include <vector>

#include "api/client/operations_site.hpp"
#include "api/records/site_records.hpp"
#include "model/auth_state.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/actions.hpp"
#include "ui/page_frame.hpp"
#include "ui/page_values.hpp"
#include "ui/table.hpp"
#include "ui/widgets.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

namespace {

Task<std::expected<std::vector<api::SitePost>, std::string>> load_site_posts(std::string token) {
    co_return co_await api::site_post_list(std::move(token));
}

// Always sent as a new post; the members the form has no input for are
// fixed, whatever the service holds for that slug. The post answered is dropped.
Task<ui::Outcome> publish_site_post(std::string token, std::string slug, std::string title, std::string content,
                                    bool published) {
    // Named before the co_await; on every publish the summary and tags are empty and at_ms is 0.
    const api::SitePost post{
        .slug = std::move(slug),
        .title = std::move(title),
        .summary = "",
        .content = std::move(content),
        .tags = {},
        .published = published,
        .at_ms = 0,
    };
    // The success text is the same for every post.
    co_return ui::outcome_of(co_await api::site_post_publish(std::move(token), post), "已发布文章");
}

Task<ui::Outcome> delete_site_post(std::string token, std::string slug) {
    // The token is moved and the slug kept, since the success text below names it.
    const auto answer = co_await api::site_post_delete(std::move(token), slug);
    // The lambda captures slug by reference, which stays alive in this frame until co_return
    // completes.
    co_return ui::outcome_of(answer, [&] { return "已删除 " + slug; });
}

Node render_post_rows(const std::vector<api::SitePost>& posts, const ui::Actions& actions) {
    // The columns mirror the pages table: slug, title, published as yes/no text, and a delete
    // button.
    return ui::Table({"Slug", "标题", "发布", "操作"}, posts, [&](const api::SitePost& post) {
        return ui::Cells{
            text(post.slug),
            text(post.title),
            text(ui::yes_no(post.published)),
            ui::RowButton("btn danger", "删除", actions, delete_site_post, post.slug),
        };
    });
}

}  // namespace

Node SitePosts::render() const {
    const AuthState auth = use_context<AuthState>();
    auto slug = use_state("");
    auto title = use_state("");
    auto content = use_state("");
    auto published = use_state(false);
    const ui::Messages messages = ui::use_messages();
    auto reload = ui::use_reload();
    // The same reload handle also goes to the Actions object built next.
    auto posts = ui::use_list_loader(auth.token_text(), reload, &load_site_posts);
    const ui::Actions actions(auth, messages, reload);

    return ui::PageFrame(
        auth, "官网：文章",
        {
            ui::MessageBoxes(messages),
            ui::Card("撰写文章",
                     {
                         ui::BoundField("Slug", slug),
                         ui::BoundField("标题", title),
                         ui::TextArea(content.get(), ui::store_into(content)),
                         // The box only sets the flag; the button below sends the post.
                         ui::CheckBox("发布", published.get(), ui::store_check_into(published)),
                         ui::Button("btn primary", "发布",
                                    [=] {
                                        // The values are read at click time, so the flag sent is
                                        // whatever the checkbox holds then.
                                        actions.launch(publish_site_post, slug.peek(), title.peek(), content.peek(),
                                                       published.peek());
                                    }),
                     }),
            ui::Card("文章列表", ui::Loaded(posts, [=](const std::vector<api::SitePost>& listed) {
                         // actions is captured by copy, so the rows' delete buttons use the same
                         // messages and reload handle as the form.
                         return render_post_rows(listed, actions);
                     })),
        });
}

}  // namespace orvan::pages
