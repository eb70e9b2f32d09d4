// Route::render: the route's page, one case per route of the list, so a
// route without a page struct does not compile.
#include "model/route.hpp"
#include "model/route_list.hpp"
#include "pages/pages.hpp"
#include "platform/reactive/reactive.hpp"

namespace orvan {

using orvan::reactive::component;
using orvan::reactive::Node;

Node Route::render(int depth) const {
    if (depth != 0) return orvan::reactive::empty();
    switch (value_) {
#define ORVAN_PAGE_CASE(name, first, second, label) \
    case name: return component<pages::name>();
        ORVAN_ROUTES(ORVAN_PAGE_CASE)
#undef ORVAN_PAGE_CASE
    }
    return orvan::reactive::empty();
}

}  // namespace orvan
