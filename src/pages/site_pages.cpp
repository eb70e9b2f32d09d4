/*
 * Manages the service's site pages. render keeps the slug, title, content and published flag in
 * state, and its save button passes their current values to save_site_page through ui::Actions.
 * The list card loads pages with the auth token and a reload handle, and each row's delete button
 * runs delete_site_page with that row's slug. The same reload handle goes to both the loader and
 * the Actions object.
 */
#include "pages/pages.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/client/operations_site.hpp"
#include "api/client/page_update.hpp"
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

constexpr std::string_view kSaved = "已保存页面";

Task<std::expected<std::vector<api::SitePage>, std::string>> load_site_pages(std::string token) {
    co_return co_await api::site_page_list(std::move(token));
}

// Updates the page of that slug; when the update fails for any reason its
// text is dropped and the page is created instead, whose outcome is the
// save's. The members the form has no input for are fixed.
Task<ui::Outcome> save_site_page(std::string token, std::string slug, std::string title, std::string content,
                                 bool published) {
    // Named before any co_await and built only once, so the update and the create send the same
    // record; order and updated_at are always 0 and both SEO fields are empty.
    const api::SitePage page{
        .slug = std::move(slug),
        .title = std::move(title),
        .content = std::move(content),
        .seo_title = std::nullopt,
        .seo_desc = std::nullopt,
        .published = published,
        .order = 0,
        .updated_at = 0,
    };
    // The token is copied, not moved, because the create below may still need it; the slug travels
    // both as the key and inside the record.
    const auto updated = co_await api::site_page_update(token, page.slug, page);
    if (updated) co_return std::string(kSaved);
    co_return ui::outcome_of(co_await api::site_page_create(std::move(token), page), kSaved);
}

Task<ui::Outcome> delete_site_page(std::string token, std::string slug) {
    // Only the token is moved: the slug stays here for the success text.
    const auto answer = co_await api::site_page_delete(std::move(token), slug);
    // For slug "about" the success text reads 已删除 about; the reference capture is sound because
    // slug lives in this frame until co_return completes.
    co_return ui::outcome_of(answer, [&] { return "已删除 " + slug; });
}

Node render_page_rows(const std::vector<api::SitePage>& pages, const ui::Actions& actions) {
    // Four columns; the last cell is a delete button bound to that row's slug.
    return ui::Table({"Slug", "标题", "发布", "操作"}, pages, [&](const api::SitePage& page) {
        return ui::Cells{
            text(page.slug),
            text(page.title),
            text(ui::yes_no(page.published)),
            ui::RowButton("btn danger", "删除", actions, delete_site_page, page.slug),
        };
    });
}

}  // namespace

Node SitePages::render() const {
    const AuthState auth = use_context<AuthState>();
    auto slug = use_state("");
    auto title = use_state("");
    auto content = use_state("");
    auto published = use_state(false);
    const ui::Messages messages = ui::use_messages();
    auto reload = ui::use_reload();
    // The token text and the reload handle are the loader's inputs; load_site_pages receives the
    // token by value.
    auto pages = ui::use_list_loader(auth.token_text(), reload, &load_site_pages);
    const ui::Actions actions(auth, messages, reload);

    return ui::PageFrame(
        auth, "官网：页面",
        {
            ui::MessageBoxes(messages),
            ui::Card("编辑页面",
                     {
                         ui::BoundField("Slug", slug),
                         ui::BoundField("标题", title),
                         ui::TextArea(content.get(), ui::store_into(content)),
                         ui::CheckBox("发布", published.get(), ui::store_check_into(published)),
                         ui::Button("btn primary", "保存",
                                    [=] {
                                        // The four values are read when the button is clicked and
                                        // passed by value, so edits made while the save runs do
                                        // not reach it.
                                        actions.launch(save_site_page, slug.peek(), title.peek(), content.peek(),
                                                       published.peek());
                                    }),
                     }),
            ui::Card("页面列表", ui::Loaded(pages, [=](const std::vector<api::SitePage>& listed) {
                         return render_page_rows(listed, actions);
                     })),
        });
}

}  // namespace orvan::pages
