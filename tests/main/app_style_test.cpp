/*
 * Pins the application style sheet to one fixed text by its length, its opening and closing rules
 * and one stat-value colour line.
 */
#include <gtest/gtest.h>

#include "main/app_style.hpp"

using orvan::APP_STYLE;

TEST(AppStyle, IsTheFixedSheet) {
    EXPECT_EQ(APP_STYLE.size(), 4348u);
    EXPECT_TRUE(APP_STYLE.starts_with("\n:root{\n"));
    EXPECT_TRUE(APP_STYLE.ends_with(".h2{font-size:18px;font-weight:700;margin:0 0 12px}\n"));
    EXPECT_NE(APP_STYLE.find("\n.stat-value.ok{color:var(--ok)} .stat-value.bad{color:var(--danger)} "
                             ".stat-value.warn{color:var(--warn)}\n"),
              std::string_view::npos);
    // Every byte must be ASCII.
    for (unsigned char c : APP_STYLE) EXPECT_LT(c, 0x80);
}
