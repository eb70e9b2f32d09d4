// The router: an in-memory navigation history, one outlet, links.
//
//   el("div", {attr("id", "main")}, {component<Router<Route>>()})
//   link(Route::Audit, "nav-link", {text("审计")})       // <a href="/kernel/audit" class="nav-link">
//   Navigator nav = use_navigator();  nav.push(Route::Login);
//
// The route type R provides:
//   std::string to_path() const;
//   static std::expected<R, NoMatch> parse(std::string_view path);
//   Node render(int depth) const;          // what the outlet at `depth` shows
//   operator==                             // for the links' "aria-current"
// NoMatch either has `std::string to_string() const` or is fmt-formattable.
//
// The history starts at "/". Router<R> shows its outlet (depth 0). Every
// render of the outlet parses the current history text; a text that does not
// parse goes to the layer's error handling as "Failed to parse route "
// followed by the NoMatch text, and the route parsed from "/" is shown
// instead. A change of route mounts the new route's page afresh; a render
// with the same route keeps it. Navigation re-renders the outlet and the
// links. An outlet outside a router stops the program.
#pragma once

#include <fmt/format.h>

#include <concepts>
#include <cstddef>
#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/reactive/component.hpp"
#include "platform/reactive/elements.hpp"
#include "platform/reactive/errors.hpp"
#include "platform/reactive/hooks.hpp"
#include "platform/reactive/link_base.hpp"
#include "platform/reactive/signal.hpp"

namespace orvan::reactive {

template <class R>
concept RouteType = std::copyable<R> && std::equality_comparable<R> && requires(const R route, std::string_view path) {
    { route.to_path() } -> std::convertible_to<std::string>;
    { route.render(0) } -> std::same_as<Node>;
    { R::parse(path).has_value() } -> std::convertible_to<bool>;
    { *R::parse(path) } -> std::convertible_to<R>;
};

struct History {
    std::vector<std::string> entries{"/"};
    std::size_t current = 0;

    const std::string& current_path() const { return entries[current]; }
};

// What a router offers its descendants.
struct RouterContext {
    Signal<History> history;
};

class Navigator {
public:
    explicit Navigator(Signal<History> history) : history_(std::move(history)) {}

    // Pushes the route's path onto the history.
    template <class R>
    void push(const R& route) const {
        push_path(route.to_path());
    }
    void push_path(std::string path) const;

    // The current history text, without subscribing.
    const std::string& current_path() const { return history_.peek().current_path(); }

private:
    Signal<History> history_;
};

// The navigator of the nearest router above (a programming error without one).
Navigator use_navigator();

namespace detail {
// A router's state: a history at "/".
RouterContext new_router_context();
}  // namespace detail

namespace detail {

struct OutletDepth {
    int depth = 0;
};

template <class NoMatch>
std::string no_match_text(const NoMatch& no_match) {
    if constexpr (requires { { no_match.to_string() } -> std::convertible_to<std::string>; }) {
        return no_match.to_string();
    } else {
        return fmt::format("{}", no_match);
    }
}

// The route of a history text; the route of "/" when it does not parse.
template <class R>
R resolve_route(const std::string& path, bool report) {
    auto parsed = R::parse(path);
    if (parsed.has_value()) return *parsed;
    if (report) report_error("Failed to parse route " + no_match_text(parsed.error()));
    auto home = R::parse("/");
    if (!home.has_value()) fatal("the route table has no route for \"/\"");
    return *home;
}

}  // namespace detail

template <RouteType R>
struct Outlet {
    Node render() const {
        const RouterContext* router = find_context<RouterContext>();
        if (router == nullptr) fatal("Outlet must be inside of a router");
        const detail::OutletDepth* outer = find_context<detail::OutletDepth>();
        const int depth = outer != nullptr ? outer->depth + 1 : 0;
        provide_context<detail::OutletDepth>([depth] { return detail::OutletDepth{depth}; });
        R route = detail::resolve_route<R>(router->history.get().current_path(), true);
        // Keyed by the route: another route is another page, mounted afresh.
        return fragment({route.render(depth)}).key(route.to_path());
    }
};

template <RouteType R>
struct Router {
    Node render() const {
        provide_context<RouterContext>(&detail::new_router_context);
        return component<Outlet<R>>();
    }
};

template <RouteType R>
struct Link {
    R to;
    std::string class_name;
    Node children;

    bool operator==(const Link&) const = default;

    Node render() const {
        const RouterContext& router = use_context<RouterContext>();
        use_link_base("");  // a route's path is the console's own: no base above applies to it
        const bool current = detail::resolve_route<R>(router.history.get().current_path(), false) == to;
        Navigator navigator(router.history);
        return el("a",
                  {
                      attr("href", to.to_path()),
                      cls(class_name),
                      attr_if(current, "aria-current", "page"),
                      on_click([this, navigator](Event& event) {
                          // Anything but a plain click is the host's to handle.
                          if (!event.plain_click()) {
                              event.decline();
                              return;
                          }
                          navigator.push(to);
                      }),
                  },
                  {children});
    }
};

// An `a` with "href" = the route's path and "class" = `class_name`, marked
// "aria-current"="page" while its route is the current one. A plain click
// navigates in the console.
template <RouteType R>
Node link(const R& to, std::string_view class_name, std::initializer_list<Node> children) {
    return component<Link<R>>(to, std::string(class_name), fragment(children));
}

}  // namespace orvan::reactive
