/*
 * Builds a route's name and path from its row in the route table.
 */
#include "model/route.hpp"

#include "model/route_table.hpp"

namespace orvan {

std::string_view Route::name() const { return route_table::entry(*this).name; }

std::string Route::to_path() const {
    const auto& e = route_table::entry(*this);
    std::string path = "/";
    path += e.first;
    // Dashboard yields "/", Login "/login" and Audit "/kernel/audit".
    if (!e.second.empty()) {
        path += '/';
        path += e.second;
    }
    return path;
}

}  // namespace orvan
