// The sidebar derived from the route list: whatever the list's order, the
// links are the routes other than the sign-in page, in list order, and each
// group is one run of routes under one first segment.
#include "ui/navigation.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model/route.hpp"

namespace orvan::ui {
namespace {

std::string first_segment(Route route) {
    const std::string path = route.to_path();
    return path.substr(1, path.find('/', 1) - 1);
}

TEST(Navigation, LinksAreTheRoutesBesideSignInInListOrder) {
    std::vector<Route> want;
    for (int index = 0; index < Route::kCount; ++index) {
        if (Route::from_index(index) != Route::Login) want.push_back(Route::from_index(index));
    }
    std::vector<Route> linked;
    std::set<std::string> areas_seen;
    for (const NavGroup& group : kNavigation) {
        ASSERT_FALSE(group.links.empty()) << group.title;
        const std::string area = first_segment(group.links.front().route);
        EXPECT_TRUE(areas_seen.insert(area).second) << "two groups for /" << area;
        for (const NavLink& link : group.links) {
            EXPECT_EQ(first_segment(link.route), area) << group.title << ": " << link.label;
            EXPECT_FALSE(link.label.empty());
            linked.push_back(link.route);
        }
    }
    EXPECT_EQ(linked, want);
}

}  // namespace
}  // namespace orvan::ui
