// The console's routes, declared once. Everything that lists the routes is
// derived from this list: the Route enum and its names, the paths and the
// parser's groups (model/route_table.hpp), the sidebar (ui/navigation.hpp),
// the page structs (pages/pages.hpp) and the page factory behind
// Route::render. Reordering or adding a route here updates all of them.
//
//   #define NAME_OF(name, first, second, label) #name,
//   const char* names[] = {ORVAN_ROUTES(NAME_OF)};
//
// X(name, first segment, second segment, sidebar label), in table order: the
// order the parser tries them and the sidebar lists them. The name is the
// enum value and the page struct. An empty first segment is the path "/";
// an empty second segment means the route has only one. An empty label
// leaves the route out of the sidebar. Routes sharing a first segment must
// stand together: they form one group for the parser and one in the sidebar.
#pragma once

// clang-format off
#define ORVAN_ROUTES(X)                                        \
    X(Dashboard,        "",       "",              "仪表盘")      \
    X(Login,            "login",  "",              "")            \
    X(Audit,            "kernel", "audit",         "追溯 / 审计") \
    X(Inflight,         "kernel", "inflight",      "在途事务")    \
    X(Consents,         "kernel", "consents",      "授权")        \
    X(Gate,             "kernel", "gate",          "闸门 / 判定") \
    X(Halt,             "kernel", "halt",          "停止 / 恢复") \
    X(Breaches,         "kernel", "breaches",      "越界处置")    \
    X(Backups,          "kernel", "backups",       "备份 / 验证") \
    X(KernelMetrics,    "kernel", "metrics",       "度量")        \
    X(Providers,        "assets", "providers",     "第三方模型")  \
    X(Plugins,          "assets", "plugins",       "插件 / 扩展") \
    X(Devices,          "assets", "devices",       "设备 / 本体") \
    X(Plans,            "saas",   "plans",         "套餐")        \
    X(Subscriptions,    "saas",   "subscriptions", "我的订阅")    \
    X(Orders,           "saas",   "orders",        "订单")        \
    X(Usage,            "saas",   "usage",         "用量")        \
    X(Tenants,          "saas",   "tenants",       "租户")        \
    X(SitePages,        "site",   "pages",         "页面")        \
    X(SitePosts,        "site",   "posts",         "文章")        \
    X(SiteNav,          "site",   "nav",           "导航")        \
    X(SiteOverviewPage, "site",   "overview",      "官网概览")    \
    X(Settings,         "system", "settings",      "设置")        \
    X(Releases,         "system", "releases",      "客户端分发")  \
    X(HealthPage,       "system", "health",        "健康")
// clang-format on
