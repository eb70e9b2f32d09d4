// Shapes on a screenshot, found by colour: the connected areas of pixels
// that pass a test (a button's fill, a tile, a box's border), horizontal
// lines of one exact colour (borders, table rules), and the rows of a column
// that hold ink (lines of text).
//
//   auto buttons = areas(shot, exactly(kAccent), content, {.min_width = 30, .min_height = 20});
//   auto rules = lines(shot, kLine, content, 300);
//   auto rows = ink_rows(shot, {12, 0, 184, 768}, brighter_than(0x60));
#pragma once

#include <functional>
#include <vector>

#include "e2e/screen.hpp"

namespace orvan::e2e {

using PixelTest = std::function<bool(Rgb)>;

[[nodiscard]] PixelTest exactly(Rgb colour);
// A channel above `level`: text and light marks on the dark theme.
[[nodiscard]] PixelTest brighter_than(int level);

struct AreaLimits {
    int min_width = 1;
    int min_height = 1;
    int max_width = 1 << 20;
    int max_height = 1 << 20;
};

struct Area {
    Box box;
    int pixels = 0;  // how many of the box's pixels pass the test
};

// The 4-connected areas of pixels inside `within` that pass `test`, whose
// bounding boxes fit `limits`; top to bottom, then left to right.
[[nodiscard]] std::vector<Area> areas(const Image& shot, const PixelTest& test, Box within, AreaLimits limits = {});

struct Line {
    int x = 0;
    int y = 0;
    int length = 0;
    [[nodiscard]] int end() const { return x + length; }  // one past the last pixel
};

// Horizontal runs of exactly `colour` inside `within`, at least `min_length` long.
[[nodiscard]] std::vector<Line> lines(const Image& shot, Rgb colour, Box within, int min_length);

struct Rows {
    int top = 0;
    int bottom = 0;  // inclusive
    [[nodiscard]] int height() const { return bottom - top + 1; }
    [[nodiscard]] double centre() const { return (top + bottom) / 2.0; }
};

// The runs of rows of `column` in which some pixel passes `ink`, top to bottom.
[[nodiscard]] std::vector<Rows> ink_rows(const Image& shot, Box column, const PixelTest& ink);

// `box` clipped to the image.
[[nodiscard]] Box clipped(const Image& shot, Box box);

}  // namespace orvan::e2e
