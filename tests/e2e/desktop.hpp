// The user's hands on the virtual display: xdotool for the pointer and the
// keyboard, and the window manager's close request, which no window manager
// runs here to send.
//
//   Desktop desktop(display.name(), artifacts / "xdotool.log");
//   auto window = desktop.find_window("orvan-console", std::chrono::seconds(60));
//   desktop.click(495, 180);
//   desktop.wheel(100, 400, 15, Wheel::down);
//   desktop.type("operator@example.org");
//   desktop.close_window(*window);
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvan::e2e {

using WindowId = unsigned long;

enum class Wheel { up, down };

class Desktop {
public:
    Desktop(std::string display, std::filesystem::path log_file);

    // The visible top-level window with exactly this title, waiting for it up to `limit`.
    [[nodiscard]] std::expected<WindowId, std::string> find_window(const std::string& title,
                                                                   std::chrono::milliseconds limit) const;
    // A click at the screen position: of the main button, or 3 for the one
    // that opens a context menu.
    [[nodiscard]] std::expected<void, std::string> click(int x, int y, int button = 1) const;
    // The pointer to the screen position, no button pressed.
    [[nodiscard]] std::expected<void, std::string> move(int x, int y) const;
    // `notches` turns of the mouse wheel with the pointer at the screen position.
    [[nodiscard]] std::expected<void, std::string> wheel(int x, int y, int notches, Wheel direction) const;
    // One key, by its X name ("Tab").
    [[nodiscard]] std::expected<void, std::string> key(const std::string& name) const;
    // Types the text into the window that has the keyboard, a line feed as the Return key.
    [[nodiscard]] std::expected<void, std::string> type(const std::string& text) const;
    // Gives every character of `text` that the keyboard lacks a key of its
    // own for good. xdotool would map each to a spare key just while it
    // types it and then take the key back: a busy program that reads the
    // key press after that finds no character on it, and the character is lost.
    [[nodiscard]] std::expected<void, std::string> keep_keys_for(const std::string& text) const;

    // What a window manager sends when the user closes the window
    // (WM_DELETE_WINDOW); the program decides what to do with it.
    [[nodiscard]] std::expected<void, std::string> close_window(WindowId window) const;

private:
    [[nodiscard]] std::expected<std::string, std::string> xdotool(std::vector<std::string> arguments,
                                                                  std::chrono::milliseconds limit) const;
    // "mousemove [--sync] x y": --sync waits for the pointer to move, for
    // good when it is already there.
    [[nodiscard]] std::vector<std::string> move_to(int x, int y) const;

    std::string display_;
    std::filesystem::path log_file_;
    // Where the last move left the pointer: nothing else moves it on a display of the test's own.
    mutable std::optional<std::pair<int, int>> pointer_;
    // Characters given a key by keep_keys_for(), by their X key symbol.
    mutable std::set<unsigned long> kept_keys_;
};

}  // namespace orvan::e2e
