/*
 * Finds shapes on a screenshot by scanning pixels inside a box, which each search first clips to
 * the image with clipped(). areas() records which pixels pass the test, then flood-fills from each
 * pixel not yet taken, using an explicit stack, to get a bounding box and a pixel count. lines()
 * and ink_rows() scan for runs that close at a failing pixel or one step past the box's far edge.
 */
#include "e2e/shapes.hpp"

#include <algorithm>

namespace orvan::e2e {

PixelTest exactly(Rgb colour) {
    return [colour](Rgb pixel) { return pixel == colour; };
}

PixelTest brighter_than(int level) {
    return [level](Rgb pixel) { return pixel.red > level || pixel.green > level || pixel.blue > level; };
}

Box clipped(const Image& shot, Box box) {
    // Each edge is clamped on its own, so a box partly outside keeps its visible part, and one
    // wholly outside gets zero size: x -10 with width 5 gives left 0, right 0, width 0.
    const int left = std::clamp(box.x, 0, shot.width), top = std::clamp(box.y, 0, shot.height);
    const int right = std::clamp(box.x + box.width, 0, shot.width);
    const int bottom = std::clamp(box.y + box.height, 0, shot.height);
    return {left, top, right - left, bottom - top};
}

std::vector<Area> areas(const Image& shot, const PixelTest& test, Box within, AreaLimits limits) {
    within = clipped(shot, within);
    const auto index = [&](int x, int y) {
        // Offset of (x, y) in a buffer that covers only the clipped box, row by row, computed in
        // size_t so that width times height cannot overflow int.
        return static_cast<std::size_t>(y - within.y) * static_cast<std::size_t>(within.width) +
               static_cast<std::size_t>(x - within.x);
    };
    std::vector<char> passes(static_cast<std::size_t>(within.width) * static_cast<std::size_t>(within.height));
    for (int y = within.y; y < within.y + within.height; ++y) {
        for (int x = within.x; x < within.x + within.width; ++x) passes[index(x, y)] = test(shot.pixel(x, y)) ? 1 : 0;
    }

    std::vector<Area> found;
    std::vector<std::pair<int, int>> stack;
    for (int y = within.y; y < within.y + within.height; ++y) {
        for (int x = within.x; x < within.x + within.width; ++x) {
            if (!passes[index(x, y)]) continue;
            int left = x, right = x, top = y, bottom = y, count = 0;
            // A pixel is cleared when it is pushed, not when it is popped, so it enters the stack
            // once and is counted once.
            passes[index(x, y)] = 0;
            stack.assign(1, {x, y});
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++count;
                left = std::min(left, px), right = std::max(right, px);
                top = std::min(top, py), bottom = std::max(bottom, py);
                // Only the four side neighbours are followed, so pixels that touch only at a
                // corner start separate areas.
                const std::pair<int, int> next[] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
                for (const auto& [nx, ny] : next) {
                    if (nx < within.x || ny < within.y || nx >= within.x + within.width ||
                        ny >= within.y + within.height || !passes[index(nx, ny)]) {
                        continue;
                    }
                    passes[index(nx, ny)] = 0;
                    stack.push_back({nx, ny});
                }
            }
            const Box box{left, top, right - left + 1, bottom - top + 1};
            // An area outside the limits is dropped after its pixels were cleared, so none of its
            // pixels reappear later as a smaller area.
            if (box.width < limits.min_width || box.height < limits.min_height || box.width > limits.max_width ||
                box.height > limits.max_height) {
                continue;
            }
            found.push_back({box, count});
        }
    }
    std::ranges::sort(
        found, [](const Area& a, const Area& b) { return a.box.y != b.box.y ? a.box.y < b.box.y : a.box.x < b.box.x; });
    return found;
}

std::vector<Line> lines(const Image& shot, Rgb colour, Box within, int min_length) {
    within = clipped(shot, within);
    std::vector<Line> found;
    for (int y = within.y; y < within.y + within.height; ++y) {
        int start = -1;
        // The loop runs one step past the right edge, where `on` is false, so a run that touches
        // the edge still closes: with pixels 5..7 on in a box 0..8 wide, x 8 pushes a line of
        // length 3.
        for (int x = within.x; x <= within.x + within.width; ++x) {
            const bool on = x < within.x + within.width && shot.pixel(x, y) == colour;
            if (on && start < 0) start = x;
            if (on || start < 0) continue;
            if (x - start >= min_length) found.push_back({start, y, x - start});
            start = -1;
        }
    }
    return found;
}

std::vector<Rows> ink_rows(const Image& shot, Box column, const PixelTest& ink) {
    column = clipped(shot, column);
    std::vector<Rows> found;
    int start = -1;
    // The extra row at the bottom tests no pixel, so a run still open closes there with bottom set
    // to the last inked row.
    for (int y = column.y; y <= column.y + column.height; ++y) {
        bool inked = false;
        // Stops at the first inked pixel in the row.
        for (int x = column.x; y < column.y + column.height && x < column.x + column.width && !inked; ++x) {
            inked = ink(shot.pixel(x, y));
        }
        if (inked && start < 0) start = y;
        if (inked || start < 0) continue;
        found.push_back({start, y - 1});
        start = -1;
    }
    return found;
}

}  // namespace orvan::e2e
