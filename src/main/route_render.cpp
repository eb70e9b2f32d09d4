/*
 * Maps each route to its page component for the router's outlet, with one case per Route value and
 * each page struct named after its value.
 */
#include "model/route.hpp"
#include "pages/pages.hpp"
#include "platform/reactive/reactive.hpp"

namespace orvan {

using orvan::reactive::component;
using orvan::reactive::Node;

Node Route::render(int depth) const {
    // Deeper outlets get nothing, so a page is shown only once, at depth 0.
    if (depth != 0) return orvan::reactive::empty();
    switch (value_) {
        case Dashboard: return component<pages::Dashboard>();
        // Login has no sidebar label but still has a page, reached only by its path.
        case Login: return component<pages::Login>();
        case Audit: return component<pages::Audit>();
        case Inflight: return component<pages::Inflight>();
        case Consents: return component<pages::Consents>();
        case Gate: return component<pages::Gate>();
        case Halt: return component<pages::Halt>();
        case Breaches: return component<pages::Breaches>();
        case Backups: return component<pages::Backups>();
        case KernelMetrics: return component<pages::KernelMetrics>();
        case Providers: return component<pages::Providers>();
        case Plugins: return component<pages::Plugins>();
        case Devices: return component<pages::Devices>();
        case Plans: return component<pages::Plans>();
        case Subscriptions: return component<pages::Subscriptions>();
        case Orders: return component<pages::Orders>();
        case Usage: return component<pages::Usage>();
        case Tenants: return component<pages::Tenants>();
        case SitePages: return component<pages::SitePages>();
        case SitePosts: return component<pages::SitePosts>();
        case SiteNav: return component<pages::SiteNav>();
        case SiteOverviewPage: return component<pages::SiteOverviewPage>();
        case Settings: return component<pages::Settings>();
        case Releases: return component<pages::Releases>();
        case HealthPage: return component<pages::HealthPage>();
    }
    // Reached only by a value with no case above, such as one made by from_index from an index
    // past the last route; it renders nothing.
    return orvan::reactive::empty();
}

}  // namespace orvan
