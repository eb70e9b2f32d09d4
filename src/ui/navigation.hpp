// The sidebar's navigation: six groups of links, in the order of the route
// table, without the sign-in page.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "model/route.hpp"

namespace orvan::ui {

struct NavLink {
    std::string_view label;
    Route route;
};

struct NavGroup {
    std::string_view title;
    std::span<const NavLink> links;
};

namespace navigation_detail {

inline constexpr std::array<NavLink, 1> kOverview{{{"仪表盘", Route::Dashboard}}};
inline constexpr std::array<NavLink, 8> kKernel{{
    {"追溯 / 审计", Route::Audit},
    {"在途事务", Route::Inflight},
    {"授权", Route::Consents},
    {"闸门 / 判定", Route::Gate},
    {"停止 / 恢复", Route::Halt},
    {"越界处置", Route::Breaches},
    {"备份 / 验证", Route::Backups},
    {"度量", Route::KernelMetrics},
}};
inline constexpr std::array<NavLink, 3> kAssets{{
    {"第三方模型", Route::Providers},
    {"插件 / 扩展", Route::Plugins},
    {"设备 / 本体", Route::Devices},
}};
inline constexpr std::array<NavLink, 5> kSaas{{
    {"套餐", Route::Plans},
    {"我的订阅", Route::Subscriptions},
    {"订单", Route::Orders},
    {"用量", Route::Usage},
    {"租户", Route::Tenants},
}};
inline constexpr std::array<NavLink, 4> kSite{{
    {"页面", Route::SitePages},
    {"文章", Route::SitePosts},
    {"导航", Route::SiteNav},
    {"官网概览", Route::SiteOverviewPage},
}};
inline constexpr std::array<NavLink, 3> kSystem{{
    {"设置", Route::Settings},
    {"客户端分发", Route::Releases},
    {"健康", Route::HealthPage},
}};

}  // namespace navigation_detail

inline constexpr std::array<NavGroup, 6> kNavigation{{
    {"概览", navigation_detail::kOverview},
    {"内核", navigation_detail::kKernel},
    {"资产", navigation_detail::kAssets},
    {"商业 SaaS", navigation_detail::kSaas},
    {"官网 CMS", navigation_detail::kSite},
    {"系统", navigation_detail::kSystem},
}};

}  // namespace orvan::ui
