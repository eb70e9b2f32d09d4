// Every page component of the route list (model/route_list.hpp): one struct
// per route, named after it, each defined in its own .cpp under pages/.
//
//   orvan::reactive::Node Audit::render() const { ... }   // pages/audit.cpp
//   component<pages::Audit>();                           // what the outlet shows
//
// The structs come from the list itself, so a page for a route that is not
// listed does not compile, and a listed route without its render() does not link.
#pragma once

#include "model/route_list.hpp"
#include "platform/reactive/node.hpp"

namespace orvan::pages {

#define ORVAN_PAGE(name, first, second, label) \
    struct name {                              \
        orvan::reactive::Node render() const;  \
    };
ORVAN_ROUTES(ORVAN_PAGE)
#undef ORVAN_PAGE

}  // namespace orvan::pages
