// What a screenshot of the console shows, read by the colours of its style
// sheet (src/main/app_style.cpp): the error and success boxes, stat tiles,
// table rules, buttons, inputs, check boxes and links of a page. The
// loading text has no colour of its own, so it is learnt from one page
// caught loading (LoadingText).
//
//   const PageLook look = look_at(shot);
//   if (!look.error_boxes.empty()) ...;
//   const Box add = look.primary_buttons.at(0);
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "e2e/screen.hpp"

namespace orvan::e2e {

// The style sheet's custom properties, as WebKit paints them.
inline constexpr Rgb kBackground{0x0f, 0x12, 0x16};  // --bg: the page, inputs
inline constexpr Rgb kPanel{0x17, 0x1b, 0x22};       // --panel: sidebar, top bar, cards
inline constexpr Rgb kPanel2{0x1e, 0x23, 0x2c};      // --panel2: tiles, plain buttons, what the pointer is over
inline constexpr Rgb kLine{0x2a, 0x31, 0x3c};        // --line: borders and table rules
inline constexpr Rgb kMuted{0x9a, 0xa4, 0xb2};       // --muted: labels, the loading text
inline constexpr Rgb kDanger{0xff, 0x6b, 0x6b};      // --danger: the error box's and danger buttons' borders
inline constexpr Rgb kOk{0x33, 0xc0, 0x8d};          // --ok: the success box's border
inline constexpr Rgb kAccent{0x4f, 0x9d, 0xff};      // --accent: primary buttons (the sign-in's too), links

struct PageLook {
    bool has_sidebar = false;
    Box content;                       // right of the sidebar, or the whole window
    std::vector<Box> error_boxes;      // class "error": a danger border wider than any button
    std::vector<Box> ok_boxes;         // class "okmsg"
    std::vector<Box> tiles;            // class "stat"
    std::vector<int> table_rules;      // y of each th/td bottom border inside a card
    std::vector<Box> primary_buttons;  // "btn primary": accent fill
    std::vector<Box> danger_buttons;   // "btn danger": a danger ring
    std::vector<Box> plain_buttons;    // "btn": a panel2 fill, the top bar's sign-out included
    std::vector<Box> fields;           // inputs and text areas: a background fill inside a card
    std::vector<Box> check_boxes;      // light squares
    std::vector<Box> links;            // accent text, one box a line of it
};

[[nodiscard]] PageLook look_at(const Image& shot);

// "2 error boxes, 0 tiles, 5 table rules, ...": for failure messages.
[[nodiscard]] std::string describe(const PageLook& look);

// The loading text's glyphs, as the ink they leave: which pixels of its box
// are brighter than the dark theme's panels. Antialiasing blends most of a
// glyph with what lies under it, so a few pixels at its edges may differ
// on another background; a match allows for them.
class LoadingText {
public:
    // From a screenshot of a page loading and the same page loaded: the
    // text is the ink of `loading` where the two differ. None when that
    // is not one short line of text.
    [[nodiscard]] static std::optional<LoadingText> learn(const Image& loading, const Image& loaded, Box within);

    // Where the text shows on `shot`, if it does.
    [[nodiscard]] std::optional<Box> find(const Image& shot, Box within) const;
    [[nodiscard]] Box learnt_at() const { return learnt_at_; }

private:
    Box learnt_at_;
    std::vector<char> ink_;  // row by row over learnt_at_
    int ink_count_ = 0;
};

}  // namespace orvan::e2e
