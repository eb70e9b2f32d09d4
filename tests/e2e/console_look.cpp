/*
 * Reads a screenshot of the console into a PageLook by colour alone. It first finds the window
 * against the black root window and, when a sidebar border column is found, narrows the content
 * box to the right of it; every later search runs only inside that box. Each kind of element is a
 * set of connected areas that pass a pixel test within size bounds, and link strokes are joined
 * into text lines once those inside primary buttons are dropped. LoadingText learns a glyph mask
 * from where a loading screenshot differs from the loaded one, then finds it again allowing
 * mismatches up to a tenth of its ink.
 */
#include "e2e/console_look.hpp"

#include <algorithm>
#include <cstdlib>

#include "e2e/shapes.hpp"

namespace orvan::e2e {

namespace {

constexpr Rgb kOutside{0, 0, 0};  // the X server's root window around the console's

// Buttons are a word or two wide; the boxes span their card.
constexpr int kWidestButton = 199;
// Text and light marks are brighter than this in some channel; panels and borders are not.
constexpr int kInkLevel = 0x60;

// A border's rounded corners blend its colour into the panel's; these tests
// take the blend too, so that a button's ring stays one connected area.
PixelTest reddish() {
    // kDanger (0xff, 0x6b, 0x6b) passes with room to spare: 0xff is above 0x80 and above 0x6b +
    // 0x30 = 0x9b. Blends towards the panel keep passing until red falls to 0x80.
    return [](Rgb pixel) { return pixel.red > 0x80 && pixel.red > pixel.green + 0x30; };
}
PixelTest bluish() {
    // kAccent (0x4f, 0x9d, 0xff) passes: 0xff is above 0x80, above 0x4f + 0x40 = 0x8f and above
    // 0x9d + 0x20 = 0xbd.
    return
        [](Rgb pixel) { return pixel.blue > 0x80 && pixel.blue > pixel.red + 0x40 && pixel.blue > pixel.green + 0x20; };
}

// A box's tinted fill and its border together: one area the size of the box.
PixelTest red_tinted() {
    // The margins are small so that a faint red tint over the dark page still counts. The neutral
    // theme colours never do, because their red is below their green: kPanel has red 0x17 and
    // green 0x1b.
    return [](Rgb pixel) { return pixel.red > pixel.green + 0x0c && pixel.red > pixel.blue + 0x08; };
}
PixelTest green_tinted() {
    // kOk (0x33, 0xc0, 0x8d) passes. kPanel fails because its green 0x1b is not above 0x17 + 0x0c
    // = 0x23.
    return [](Rgb pixel) { return pixel.green > pixel.red + 0x0c && pixel.green >= pixel.blue; };
}

// Every channel must be at least 0xc0, so kMuted text (0x9a, 0xa4, 0xb2) is never taken for a
// check box.
PixelTest light() {
    return [](Rgb pixel) { return pixel.red >= 0xc0 && pixel.green >= 0xc0 && pixel.blue >= 0xc0; };
}

// The window sits at 0,0 without decorations; the rest of the screen is the root window.
Box window_box(const Image& shot) {
    // Walks left along row 2 from the right edge, then up column 2 from the bottom, while the
    // pixel is the root window's black. The box is one past the last non-black pixel. A screen
    // that is black all the way gives a box 1 pixel wide or high.
    int right = shot.width - 1, bottom = shot.height - 1;
    while (right > 0 && shot.pixel(right, 2) == kOutside) --right;
    while (bottom > 0 && shot.pixel(2, bottom) == kOutside) --bottom;
    return {0, 0, right + 1, bottom + 1};
}

// The sidebar's right border (its one line-coloured column), if the page has a sidebar.
std::optional<int> sidebar_border(const Image& shot, const Box& window) {
    // Samples the middle row. A page with a sidebar has panel colour at x 3 there.
    const int y = window.height / 2;
    if (shot.pixel(3, y) != kPanel) return std::nullopt;
    for (int x = 150; x < std::min(window.width, 300); ++x) {
        // The column must also be line-coloured at half that height, so a horizontal rule that
        // merely crosses the middle row is not taken for the border. Only x 150 to 299 is
        // searched, clipped to the window width.
        if (shot.pixel(x, y) == kLine && shot.pixel(x, y / 2) == kLine) return x;
    }
    return std::nullopt;
}

std::vector<Box> boxes_of(const std::vector<Area>& found) {
    std::vector<Box> boxes;
    for (const Area& area : found) boxes.push_back(area.box);
    return boxes;
}

// Glyph strokes of one line of link text, joined.
std::vector<Box> text_lines(std::vector<Box> strokes) {
    // Sorting by x lets each stroke join the line to its left. A stroke merges into the first line
    // it overlaps vertically that ends no more than 8 px before it starts. For a line spanning x
    // 10 to 30, a stroke at x 36 joins it, while one at x 39 starts a new line.
    std::ranges::sort(strokes, [](const Box& a, const Box& b) { return a.x < b.x; });
    std::vector<Box> joined;
    for (const Box& stroke : strokes) {
        bool merged = false;
        for (Box& line : joined) {
            const bool same_line = stroke.y < line.y + line.height && line.y < stroke.y + stroke.height;
            if (!same_line || stroke.x > line.x + line.width + 8) continue;
            const int right = std::max(line.x + line.width, stroke.x + stroke.width);
            const int bottom = std::max(line.y + line.height, stroke.y + stroke.height);
            line.x = std::min(line.x, stroke.x);
            line.y = std::min(line.y, stroke.y);
            line.width = right - line.x;
            line.height = bottom - line.y;
            merged = true;
            break;
        }
        if (!merged) joined.push_back(stroke);
    }
    // Lines are returned top to bottom, and left to right within the same top.
    std::ranges::sort(joined, [](const Box& a, const Box& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return joined;
}

}  // namespace

PageLook look_at(const Image& shot) {
    PageLook look;
    const Box window = window_box(shot);
    const auto border = sidebar_border(shot, window);
    look.has_sidebar = border.has_value();
    // With the border at x 220 in a 1280-wide window, the content box starts at x 221 and is 1058
    // wide.
    look.content = border ? Box{*border + 1, 0, window.width - *border - 1, window.height} : window;
    const Box& content = look.content;

    // Error and success boxes must be wider than kWidestButton, so the red ring of a danger
    // button, which is 199 wide at most, is never counted as an error box.
    look.error_boxes = boxes_of(areas(shot, red_tinted(), content, {.min_width = kWidestButton + 1, .min_height = 20}));
    look.ok_boxes = boxes_of(areas(shot, green_tinted(), content, {.min_width = kWidestButton + 1, .min_height = 20}));
    // Tiles share kPanel2 with plain buttons. The tile minimum height of 50 and the plain button
    // maximum of 49 keep the two apart.
    look.tiles = boxes_of(areas(shot, exactly(kPanel2), content, {.min_width = 120, .min_height = 50}));
    // A table's rules stop at the card's padding; a card's own border meets its rounded corners.
    for (const Line& line : lines(shot, kLine, content, 300)) {
        // The x > 0 and end() < width checks keep the reads one pixel before and one pixel past
        // the line inside the image. Only the line's y is kept.
        if (line.x > 0 && line.end() < shot.width && shot.pixel(line.x - 1, line.y) == kPanel &&
            shot.pixel(line.end(), line.y) == kPanel) {
            look.table_rules.push_back(line.y);
        }
    }
    // Primary buttons must be filled with exactly kAccent, 30 to 199 wide and 20 to 60 tall. They
    // are found before the links because link strokes inside them are dropped further on.
    look.primary_buttons =
        boxes_of(areas(shot, exactly(kAccent), content,
                       {.min_width = 30, .min_height = 20, .max_width = kWidestButton, .max_height = 60}));
    look.danger_buttons = boxes_of(areas(
        shot, reddish(), content, {.min_width = 30, .min_height = 18, .max_width = kWidestButton, .max_height = 60}));
    look.plain_buttons = boxes_of(areas(shot, exactly(kPanel2), content,
                                        {.min_width = 30, .min_height = 18, .max_width = 150, .max_height = 49}));
    // Inputs have no width limit, only a minimum of 200, and may be up to 220 tall so that text
    // areas count.
    look.fields =
        boxes_of(areas(shot, exactly(kBackground), content, {.min_width = 200, .min_height = 20, .max_height = 220}));
    for (const Area& area :
         areas(shot, light(), content, {.min_width = 6, .min_height = 6, .max_width = 24, .max_height = 24})) {
        // A check box must be square within 3 px and at least 80% filled, tested in integers. A
        // 16x16 box needs pixels * 10 >= 2048, which is 205 pixels.
        const bool square = std::abs(area.box.width - area.box.height) <= 3;
        const bool filled = area.pixels * 10 >= area.box.width * area.box.height * 8;
        if (square && filled) look.check_boxes.push_back(area.box);
    }
    // Link text: blue strokes outside the primary buttons.
    std::vector<Box> strokes;
    for (const Area& area : areas(shot, bluish(), content, {.max_width = 150, .max_height = 19})) {
        // Only the stroke's top-left corner is tested against each primary button.
        const bool in_button = std::ranges::any_of(look.primary_buttons, [&](const Box& button) {
            return area.box.x >= button.x && area.box.y >= button.y && area.box.x < button.x + button.width &&
                   area.box.y < button.y + button.height;
        });
        if (!in_button) strokes.push_back(area.box);
    }
    look.links = text_lines(std::move(strokes));
    return look;
}

std::string describe(const PageLook& look) {
    // Counts the elements in a fixed order; check boxes are not included.
    return std::string(look.has_sidebar ? "sidebar, " : "no sidebar, ") + std::to_string(look.error_boxes.size()) +
           " error boxes, " + std::to_string(look.ok_boxes.size()) + " success boxes, " +
           std::to_string(look.tiles.size()) + " tiles, " + std::to_string(look.table_rules.size()) + " table rules, " +
           std::to_string(look.primary_buttons.size()) + " primary, " + std::to_string(look.danger_buttons.size()) +
           " danger and " + std::to_string(look.plain_buttons.size()) + " plain buttons, " +
           std::to_string(look.fields.size()) + " inputs, " + std::to_string(look.links.size()) + " links";
}

std::optional<LoadingText> LoadingText::learn(const Image& loading, const Image& loaded, Box within) {
    // Only `loading` is used to clip; the size check that follows makes the same box valid on
    // `loaded`.
    within = clipped(loading, within);
    if (loaded.width != loading.width || loaded.height != loading.height) return std::nullopt;
    const PixelTest ink = brighter_than(kInkLevel);
    // The bounds start out empty (left past the right end, right at -1), so right < 0 afterwards
    // means no pixel both changed and had ink.
    int left = within.x + within.width, top = within.y + within.height, right = -1, bottom = -1;
    for (int y = within.y; y < within.y + within.height; ++y) {
        for (int x = within.x; x < within.x + within.width; ++x) {
            const Rgb pixel = loading.pixel(x, y);
            if (pixel == loaded.pixel(x, y) || !ink(pixel)) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    // One line of a few characters at the page's text size.
    if (right < 0 || right - left + 1 > 200 || bottom - top + 1 < 8 || bottom - top + 1 > 24) return std::nullopt;
    LoadingText text;
    text.learnt_at_ = {left, top, right - left + 1, bottom - top + 1};
    // The mask covers the whole bounding box and is taken from `loading` alone, so ink there that
    // the two shots share is part of it too.
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const bool inked = ink(loading.pixel(x, y));
            text.ink_.push_back(inked ? 1 : 0);
            text.ink_count_ += inked ? 1 : 0;
        }
    }
    // Fewer than 30 ink pixels is too little to tell the text apart from noise; this also
    // guarantees the mask holds at least one inked cell for find.
    if (text.ink_count_ < 30) return std::nullopt;
    return text;
}

std::optional<Box> LoadingText::find(const Image& shot, Box within) const {
    within = clipped(shot, within);
    const PixelTest ink = brighter_than(kInkLevel);
    // Ink is computed once for the whole search area, rather than once for each candidate
    // position.
    std::vector<char> inked(static_cast<std::size_t>(within.width) * static_cast<std::size_t>(within.height));
    for (int y = 0; y < within.height; ++y) {
        for (int x = 0; x < within.width; ++x) {
            inked[static_cast<std::size_t>(y * within.width + x)] = ink(shot.pixel(within.x + x, within.y + y)) ? 1 : 0;
        }
    }
    const int width = learnt_at_.width, height = learnt_at_.height;
    // Both missing ink and extra ink count as misses. A mask of 120 ink pixels allows 12.
    const int allowed = ink_count_ / 10;
    // Most places have no ink where the text's first stroke would be.
    const auto first = std::ranges::find(ink_, 1) - ink_.begin();
    // With a mask 80 wide whose first inked cell is at index 165, that cell is at row 2, column 5.
    const int first_row = static_cast<int>(first) / width, first_column = static_cast<int>(first) % width;
    for (int y = 0; y + height <= within.height; ++y) {
        for (int x = 0; x + width <= within.width; ++x) {
            // Positions without ink under the mask's first inked cell are skipped before the full
            // comparison.
            if (!inked[static_cast<std::size_t>((y + first_row) * within.width + x + first_column)]) continue;
            int misses = 0;
            // Stops comparing rows as soon as the misses exceed the allowance.
            for (int row = 0; row < height && misses <= allowed; ++row) {
                const char* seen = &inked[static_cast<std::size_t>((y + row) * within.width + x)];
                const char* wanted = &ink_[static_cast<std::size_t>(row * width)];
                for (int column = 0; column < width; ++column) misses += seen[column] != wanted[column];
            }
            // The scan runs row by row, so the topmost and then leftmost match is returned, in
            // screen coordinates. An area smaller than the mask matches nothing.
            if (misses <= allowed) return Box{within.x + x, within.y + y, width, height};
        }
    }
    return std::nullopt;
}

}  // namespace orvan::e2e
