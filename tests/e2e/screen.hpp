// What the virtual display shows: screenshots with ImageMagick (kept as PNG
// files for CI), their pixels, and where a colour sits on them, which is how
// the test finds the console's buttons.
//
//   Screen screen(display.name(), artifacts);
//   auto shot = screen.capture("01-signed-out.png");
//   auto button = shot->bounding_box({0x4f, 0x9d, 0xff});   // the accent colour
//   if (button) click(button->centre_x(), button->centre_y());
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvan::e2e {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    [[nodiscard]] int centre_x() const { return x + width / 2; }
    [[nodiscard]] int centre_y() const { return y + height / 2; }
    friend bool operator==(const Box&, const Box&) = default;
};

[[nodiscard]] std::string describe(const Box& box);  // "54x36+468+162"

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // row by row, three bytes a pixel

    [[nodiscard]] Rgb pixel(int x, int y) const;
    // The smallest box holding every pixel of exactly `colour`; none when there is none.
    [[nodiscard]] std::optional<Box> bounding_box(Rgb colour) const;
    // The smallest box inside `within` (clipped to the image) holding every
    // pixel that differs from `other`; none when none does.
    [[nodiscard]] std::optional<Box> changed_box(const Image& other, Box within) const;
    // Whether both images hold the same pixels inside `box` (clipped to the image).
    [[nodiscard]] bool same_within(const Image& other, Box box) const;
    friend bool operator==(const Image&, const Image&) = default;
};

// A binary PPM (P6, 8 bits a channel), as ImageMagick writes it.
[[nodiscard]] std::expected<Image, std::string> parse_ppm(const std::string& bytes);

class Screen {
public:
    // ImageMagick's complaints go to artifacts/<log_name>.
    Screen(std::string display, std::filesystem::path artifacts, std::string log_name = "imagemagick.log");

    // The whole screen, also saved as artifacts/<name> (a PNG) when a name is given.
    [[nodiscard]] std::expected<Image, std::string> capture(const std::string& name = {}) const;
    [[nodiscard]] const std::filesystem::path& artifacts() const { return artifacts_; }

private:
    std::string display_;
    std::filesystem::path artifacts_;
    std::string log_name_;
};

}  // namespace orvan::e2e
