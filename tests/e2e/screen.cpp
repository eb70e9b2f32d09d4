/*
 * Takes screenshots of the test display with ImageMagick and turns them into raw 8-bit PPM bytes.
 * It parses those bytes into an Image whose pixels the tests search by colour or compare between
 * shots. capture runs each command with DISPLAY set, sending ImageMagick's errors to the log in
 * the artifacts directory. When a name is given, the shot is saved to that file first and then
 * converted, so the kept file and the returned pixels come from one capture. parse_ppm reads the
 * head through head_number, and bounding_box and changed_box share box_where's scan of a clipped
 * area.
 */
#include "e2e/screen.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

#include "e2e/child_process.hpp"

namespace orvan::e2e {

namespace {

// Bound for each ImageMagick command.
constexpr auto kCaptureLimit = std::chrono::seconds(30);

// The next decimal number of a PPM head, after white space and comments.
std::optional<int> head_number(const std::string& bytes, std::size_t& pos) {
    // Repeats because a comment line may be followed by more white space or further comments.
    for (;;) {
        while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
        if (pos < bytes.size() && bytes[pos] == '#') {
            while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
            continue;
        }
        break;
    }
    int value = 0;
    const std::size_t start = pos;
    // At most nine digits, so the value stays below 10^9 and fits an int. "640 480" gives 640 and
    // stops at the space.
    while (pos < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[pos])) && pos - start < 9) {
        value = value * 10 + (bytes[pos] - '0');
        ++pos;
    }
    // No digit at `pos` means the head is broken.
    if (pos == start) return std::nullopt;
    return value;
}

}  // namespace

std::string describe(const Box& box) {
    return std::to_string(box.width) + "x" + std::to_string(box.height) + "+" + std::to_string(box.x) + "+" +
           std::to_string(box.y);
}

Rgb Image::pixel(int x, int y) const {
    // Row-major, three bytes a pixel: with width 640, pixel (2, 1) starts at (640 + 2) * 3 = 1926.
    // Callers keep x and y inside the image.
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

namespace {

// The smallest box holding every pixel of `area` (clipped to the image) that matches.
template <typename Matches>
std::optional<Box> box_where(const Image& image, Box area, const Matches& matches) {
    const int from_x = std::max(area.x, 0), from_y = std::max(area.y, 0);
    const int to_x = std::min(area.x + area.width, image.width), to_y = std::min(area.y + area.height, image.height);
    // left and top start past the area and right and bottom at -1, so the first match sets all
    // four. Matches at (3, 5) and (7, 2) give Box{3, 2, 5, 4}.
    int left = to_x, top = to_y, right = -1, bottom = -1;
    for (int y = from_y; y < to_y; ++y) {
        for (int x = from_x; x < to_x; ++x) {
            if (!matches(x, y)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return std::nullopt;
    return Box{left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

std::optional<Box> Image::bounding_box(Rgb colour) const {
    return box_where(*this, {0, 0, width, height}, [&](int x, int y) { return pixel(x, y) == colour; });
}

std::optional<Box> Image::changed_box(const Image& other, Box within) const {
    // When the sizes differ, the whole of `within`, unclipped, counts as changed.
    if (width != other.width || height != other.height) return within;
    return box_where(*this, within, [&](int x, int y) { return pixel(x, y) != other.pixel(x, y); });
}

bool Image::same_within(const Image& other, Box box) const {
    // Images of different sizes never count as the same.
    if (width != other.width || height != other.height) return false;
    const int left = std::max(box.x, 0), top = std::max(box.y, 0);
    const int right = std::min(box.x + box.width, width), bottom = std::min(box.y + box.height, height);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (pixel(x, y) != other.pixel(x, y)) return false;
        }
    }
    return true;
}

std::expected<Image, std::string> parse_ppm(const std::string& bytes) {
    if (!bytes.starts_with("P6")) return std::unexpected("not a binary PPM");
    std::size_t pos = 2;
    const auto width = head_number(bytes, pos);
    const auto height = head_number(bytes, pos);
    const auto maximum = head_number(bytes, pos);
    if (!width || !height || !maximum || *width <= 0 || *height <= 0) return std::unexpected("bad PPM head");
    // Only 255 is accepted; any other largest value is rejected here.
    if (*maximum != 255) return std::unexpected("PPM with " + std::to_string(*maximum) + " as the largest value");
    // In "P6\n2 1\n255\n", pos stops on the newline after 255, and this steps past it.
    ++pos;  // the one white-space byte before the pixels
    const std::size_t size = static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height) * 3;
    // Bytes past the pixels are ignored.
    if (bytes.size() < pos + size) return std::unexpected("PPM shorter than its head says");
    Image image{*width, *height, {}};
    image.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                     bytes.begin() + static_cast<std::ptrdiff_t>(pos + size));
    return image;
}

Screen::Screen(std::string display, std::filesystem::path artifacts, std::string log_name)
    : display_(std::move(display)), artifacts_(std::move(artifacts)), log_name_(std::move(log_name)) {}

std::expected<Image, std::string> Screen::capture(const std::string& name) const {
    const auto environment = environment_with({{"DISPLAY", display_}});
    const auto errors = artifacts_ / log_name_;
    std::expected<CommandResult, std::string> pixels;
    // With no name, a single import writes the PPM to standard output.
    if (name.empty()) {
        pixels = run_command({"import", "-window", "root", "-depth", "8", "ppm:-"}, environment, kCaptureLimit, errors);
    } else {
        const std::string file = (artifacts_ / name).string();
        // import picks the file format from the name's suffix.
        auto saved = run_command({"import", "-window", "root", file}, environment, kCaptureLimit, errors);
        if (!saved) return std::unexpected(saved.error());
        if (!saved->succeeded()) return std::unexpected("import failed (" + describe_wait_status(saved->status) + ")");
        // The saved file is read back and converted, so the returned pixels match what was kept.
        pixels = run_command({"convert", file, "-depth", "8", "ppm:-"}, environment, kCaptureLimit, errors);
    }
    if (!pixels) return std::unexpected(pixels.error());
    if (!pixels->succeeded()) return std::unexpected("ImageMagick failed (" + describe_wait_status(pixels->status) + ")");
    return parse_ppm(pixels->output);
}

}  // namespace orvan::e2e
