/*
 * Checks Route::parse on every route's own path, on accepted spellings and on texts that match
 * nothing. A failure lists each attempted route, numbered, with its name, its path and why it
 * failed, and most cases pin the attempt count or one attempt's found text.
 */
#include <gtest/gtest.h>

#include "model/route.hpp"

using orvan::Route;

namespace {

// Expects `text` to match no route and returns the rendered error; if it did match, the
// expectation fails and an empty string comes back, so the caller's comparison fails too.
std::string no_match_text(std::string_view text) {
    auto parsed = Route::parse(text);
    EXPECT_FALSE(parsed.has_value()) << text;
    return parsed ? std::string() : parsed.error().to_string();
}

}  // namespace

TEST(Route, EveryPathParsesBackToItsRoute) {
    const char* paths[] = {"/",
                           "/login",
                           "/kernel/audit",
                           "/kernel/inflight",
                           "/kernel/consents",
                           "/kernel/gate",
                           "/kernel/halt",
                           "/kernel/breaches",
                           "/kernel/backups",
                           "/kernel/metrics",
                           "/assets/providers",
                           "/assets/plugins",
                           "/assets/devices",
                           "/saas/plans",
                           "/saas/subscriptions",
                           "/saas/orders",
                           "/saas/usage",
                           "/saas/tenants",
                           "/site/pages",
                           "/site/posts",
                           "/site/nav",
                           "/site/overview",
                           "/system/settings",
                           "/system/releases",
                           "/system/health"};
    // paths lists the routes in index order, so from_index(i) must print paths[i], and parsing
    // that path must give back the same route.
    for (int i = 0; i < Route::kCount; ++i) {
        Route route = Route::from_index(i);
        EXPECT_EQ(route.to_path(), paths[i]);
        auto parsed = Route::parse(route.to_path());
        ASSERT_TRUE(parsed.has_value()) << paths[i];
        EXPECT_EQ(*parsed, route);
    }
}

// Parsing drops a query after '?' and a fragment after '#', allows one trailing slash and decodes
// percent escapes in either hex case; slashes inside a query stay out of the path, and a '?' after
// '#' belongs to the fragment.
TEST(Route, AcceptedSpellings) {
    struct Case {
        const char* text;
        Route want;
    } cases[] = {
        {"/", Route::Dashboard},           {"/?tab=1", Route::Dashboard},
        {"/#top", Route::Dashboard},       {"/login", Route::Login},
        {"/login/", Route::Login},         {"/login?next=1", Route::Login},
        {"/login#x", Route::Login},        {"/%6Cogin", Route::Login},
        {"/%6cogin", Route::Login},        {"/kernel/audit?x=1#y", Route::Audit},
        {"/kernel/audit/", Route::Audit},  {"/login?next=/a/b", Route::Login},
        {"/kernel/audit#a?b", Route::Audit},
    };
    for (const auto& c : cases) {
        auto parsed = Route::parse(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.want) << c.text;
    }
}

TEST(Route, TextsThatMatchNothing) {
    // None of these texts starts with '/', so no route is tried and the message is only its two
    // header lines.
    for (const char* text : {"", "login", "?x", "#/"}) {
        EXPECT_EQ(no_match_text(text), "Route did not match:\nAttempted Matches:\n") << text;
    }
    // Seven attempts are Dashboard, Login, Audit for the kernel group and the first route of each
    // of the four other groups. Matching is case sensitive, and '%2F' stays inside one segment. A
    // lone 'kernel' drops the kernel attempt (six), while a second segment, even an empty one,
    // tries all eight kernel routes: 2 + 8 + 4 = 14.
    struct Case {
        const char* text;
        std::size_t attempts;
    } cases[] = {{"/Login", 7}, {"/KERNEL/audit", 7}, {"//", 7},          {"/login//", 7},
                 {"/kernel", 6}, {"/kernel/audit/x", 14}, {"/kernel//audit", 14}, {"/kernel%2Faudit", 7},
                 {"/%FF", 7},    {"/100%", 7},            {"/%zz", 7}};
    for (const auto& c : cases) {
        auto parsed = Route::parse(c.text);
        ASSERT_FALSE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed.error().attempts.size(), c.attempts) << c.text;
    }
}

// Dashboard reports the unmatched rest, each other route names its first static segment and the
// text found there, and no kernel route is listed.
TEST(Route, KernelAloneNamesSixAttempts) {
    EXPECT_EQ(no_match_text("/kernel"),
              "Route did not match:\n"
              "Attempted Matches:\n"
              "1) Route 'Dashboard' ('/') did not match:\n"
              "Found additional trailing segments: kernel\n"
              "2) Route 'Login' ('/login') did not match:\n"
              "Static segment 'login' did not match instead found 'kernel'\n"
              "3) Route 'Providers' ('/assets/providers') did not match:\n"
              "Static segment 'assets' did not match instead found 'kernel'\n"
              "4) Route 'Plans' ('/saas/plans') did not match:\n"
              "Static segment 'saas' did not match instead found 'kernel'\n"
              "5) Route 'SitePages' ('/site/pages') did not match:\n"
              "Static segment 'site' did not match instead found 'kernel'\n"
              "6) Route 'Settings' ('/system/settings') did not match:\n"
              "Static segment 'system' did not match instead found 'kernel'\n");
}

// Audit is attempt 3 and fails only on the leftover 'x'; the other seven kernel routes fail at
// their second segment against 'audit', then the four other groups follow.
TEST(Route, ExtraSegmentAfterAuditNamesFourteenAttempts) {
    std::string want =
        "Route did not match:\n"
        "Attempted Matches:\n"
        "1) Route 'Dashboard' ('/') did not match:\n"
        "Found additional trailing segments: kernel/audit/x\n"
        "2) Route 'Login' ('/login') did not match:\n"
        "Static segment 'login' did not match instead found 'kernel'\n"
        "3) Route 'Audit' ('/kernel/audit') did not match:\n"
        "Found additional trailing segments: x\n";
    const char* others[][2] = {{"Inflight", "inflight"}, {"Consents", "consents"}, {"Gate", "gate"},
                               {"Halt", "halt"},         {"Breaches", "breaches"}, {"Backups", "backups"},
                               {"KernelMetrics", "metrics"}};
    // Numbering continues from 4 after Dashboard, Login and Audit.
    int n = 4;
    for (auto& o : others) {
        want += std::to_string(n++) + ") Route '" + o[0] + "' ('/kernel/" + o[1] + "') did not match:\n" +
                "Static segment '" + o[1] + "' did not match instead found 'audit'\n";
    }
    const char* groups[][3] = {{"Providers", "/assets/providers", "assets"},
                               {"Plans", "/saas/plans", "saas"},
                               {"SitePages", "/site/pages", "site"},
                               {"Settings", "/system/settings", "system"}};
    for (auto& g : groups) {
        want += std::to_string(n++) + ") Route '" + g[0] + "' ('" + g[1] + "') did not match:\n" +
                "Static segment '" + g[2] + "' did not match instead found 'kernel'\n";
    }
    EXPECT_EQ(no_match_text("/kernel/audit/x"), want);
    // KernelMetrics lands on 10, so this also covers two-digit numbers in the message.
    EXPECT_NE(want.find("\n10) Route 'KernelMetrics' ('/kernel/metrics') did not match:\n"), std::string::npos);
}

// An attempt's text is the found segment percent-decoded when its escapes decode, as '%2F' to '/',
// and kept as typed otherwise; '+' is not turned into a space.
TEST(Route, FoundTextsAreDecodedOrKeptAsTyped) {
    struct Case {
        const char* text;
        std::size_t index;
        const char* found;
    } cases[] = {
        {"//", 0, ""},                   // dashboard: one empty segment
        {"//", 1, ""},                   // login: empty found text
        {"/login//", 0, "login/"},       // only one trailing slash goes
        {"/login//", 1, ""},
        {"/login//", 2, "login"},
        {"/kernel%2Faudit", 2, "kernel/audit"},
        {"/%FF", 0, "%FF"},
        {"/%FF", 3, "%FF"},
        {"/100%", 1, "100%"},
        {"/%zz", 1, "%zz"},
        {"/kernel//audit", 2, ""},       // Audit: static segment 2 against the empty one
        {"/a+b", 1, "a+b"},
    };
    for (const auto& c : cases) {
        auto parsed = Route::parse(c.text);
        ASSERT_FALSE(parsed.has_value()) << c.text;
        ASSERT_LT(c.index, parsed.error().attempts.size()) << c.text;
        EXPECT_EQ(parsed.error().attempts[c.index].text, c.found) << c.text << " #" << c.index;
    }
    // segment counts from one: Audit failed at its first static segment, 'kernel', against the
    // single decoded segment.
    auto audit = Route::parse("/kernel%2Faudit").error().attempts[2];
    EXPECT_EQ(audit.route, Route::Audit);
    EXPECT_EQ(audit.segment, 1);
}
