// The user's hands on the virtual display: xdotool for the pointer and the
// keyboard, and the window manager's close request, which no window manager
// runs here to send.
//
//   Desktop desktop(display.name(), artifacts / "xdotool.log");
//   auto window = desktop.find_window("orvan-console", std::chrono::seconds(60));
//   desktop.click(495, 180);
//   desktop.type("operator@example.org");
//   desktop.close_window(*window);
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace orvan::e2e {

using WindowId = unsigned long;

class Desktop {
public:
    Desktop(std::string display, std::filesystem::path log_file);

    // The visible top-level window with exactly this title, waiting for it up to `limit`.
    [[nodiscard]] std::expected<WindowId, std::string> find_window(const std::string& title,
                                                                   std::chrono::milliseconds limit) const;
    // A click of the main button at the screen position.
    [[nodiscard]] std::expected<void, std::string> click(int x, int y) const;
    // One key, by its X name ("Tab").
    [[nodiscard]] std::expected<void, std::string> key(const std::string& name) const;
    // Types the text into the window that has the keyboard.
    [[nodiscard]] std::expected<void, std::string> type(const std::string& text) const;

    // What a window manager sends when the user closes the window
    // (WM_DELETE_WINDOW); the program decides what to do with it.
    [[nodiscard]] std::expected<void, std::string> close_window(WindowId window) const;

private:
    [[nodiscard]] std::expected<std::string, std::string> xdotool(std::vector<std::string> arguments,
                                                                  std::chrono::milliseconds limit) const;

    std::string display_;
    std::filesystem::path log_file_;
};

}  // namespace orvan::e2e
