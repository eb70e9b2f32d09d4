/*
 * Chooses the frame around a page: with no token, only a sign-in notice; otherwise a sidebar built
 * from kNavigation beside a column holding the top bar above the page's content.
 */
#include "ui/layout.hpp"

#include <string>
#include <vector>

#include "model/route.hpp"
#include "platform/reactive/elements.hpp"
#include "model/session.hpp"
#include "ui/navigation.hpp"

namespace orvan::ui {

using namespace orvan::reactive;

namespace {

// Replaces both the frame and the page; its one link, styled as a primary button, routes to the
// sign-in page.
Node sign_in_required() {
    return el("div", {cls("center-box")},
              {
                  el("h2", {cls("h2")}, {text("需要登录")}),
                  el("p", {cls("muted")}, {text("该功能需要登录后使用。")}),
                  link(Route(Route::Login), "btn primary", {text("去登录")}),
              });
}

// Group titles and links are all direct children of the sidebar.
Node sidebar() {
    std::vector<Node> children;
    children.push_back(el("div", {cls("brand")}, {text("Orvan · 控制台"), el("small", {}, {text("Orvan Console")})}));
    // A nav-group heading for each group, followed by that group's links, in kNavigation's order.
    for (const NavGroup& group : kNavigation) {
        children.push_back(el("div", {cls("nav-group")}, {text(group.title)}));
        for (const NavLink& nav_link : group.links) {
            children.push_back(link(nav_link.route, "nav-link", {text(nav_link.label)}));
        }
    }
    return el("div", {cls("sidebar")}, children);
}

Node topbar(const AuthState& auth, const Navigator& navigator) {
    // Read with get, so the page renders again when the account changes; topbar runs only on the
    // signed-in path.
    const std::string account = auth.account.get();
    return el("div", {cls("topbar")},
              {
                  el("div", {cls("who")}, {text("账户："), el("b", {}, {text(account)})}),
                  el("button", {cls("btn sm"), on_click([auth, navigator] { logout(auth, navigator); })},
                     {text("退出登录")}),
              });
}

}  // namespace

Node Layout(const AuthState& auth, const Navigator& navigator, Node content) {
    // Any token counts as signed in, the empty text included.
    if (!auth.token.get().has_value()) return sign_in_required();
    return el("div", {cls("layout")},
              {
                  sidebar(),
                  el("div", {cls("content")}, {topbar(auth, navigator), content}),
              });
}

}  // namespace orvan::ui
