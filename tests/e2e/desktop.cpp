/*
 * Drives the pointer and keyboard of a test X display by running xdotool as a child process with
 * DISPLAY set, each run bounded by a time limit and logged to `log_file_`. It also talks to the X
 * server directly through Xlib for two things: giving spare keycodes to non-ASCII characters, and
 * sending a window the WM_DELETE_WINDOW client message. The pointer methods build their arguments
 * through move_to, which remembers the last position so that --sync is added only when the pointer
 * really has to move. type calls keep_keys_for before any typing, then splits the text at line
 * feeds into typed runs and Return presses. Every failure comes back as a message that names the
 * xdotool command.
 */
#include "e2e/desktop.hpp"

#include <X11/Xlib.h>

#include <sstream>
#include <utility>
#include <vector>

#include "e2e/child_process.hpp"

namespace orvan::e2e {

namespace {

// Bound for each pointer and key command; find_window takes its caller's limit instead.
constexpr auto kInputLimit = std::chrono::seconds(30);

// Xlib's default handler ends the process on an error (a window that is
// already gone, say); the test wants a failure it can report instead.
int x_error_code = 0;
// Only the latest error code survives; close_window zeroes it before sending and reads it after
// XSync.
int record_x_error(Display*, XErrorEvent* error) {
    x_error_code = error->error_code;
    return 0;
}

}  // namespace

Desktop::Desktop(std::string display, std::filesystem::path log_file)
    : display_(std::move(display)), log_file_(std::move(log_file)) {}

std::expected<std::string, std::string> Desktop::xdotool(std::vector<std::string> arguments,
                                                         std::chrono::milliseconds limit) const {
    // The message text is built before the program name is put in front of the arguments, so
    // {"key", "Tab"} reads "xdotool key Tab" in errors.
    std::string command = "xdotool";
    for (const auto& argument : arguments) command += " " + argument;
    arguments.insert(arguments.begin(), "xdotool");
    auto result = run_command(std::move(arguments), environment_with({{"DISPLAY", display_}}), limit, log_file_);
    if (!result) return std::unexpected(command + ": " + result.error());
    // A command that ran but did not succeed is reported by its wait status, not its output.
    if (!result->succeeded()) return std::unexpected(command + ": " + describe_wait_status(result->status));
    // The standard output, which find_window parses for window ids.
    return std::move(result->output);
}

std::expected<WindowId, std::string> Desktop::find_window(const std::string& title,
                                                          std::chrono::milliseconds limit) const {
    // GTK also makes an unmapped 10x10 leader window with the same name;
    // --onlyvisible leaves it out. --sync waits, bounded by `limit`.
    auto found = xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"}, limit);
    if (!found) return std::unexpected(found.error());
    std::istringstream ids(*found);
    WindowId window = 0;
    // Only the first id is read when several windows match; empty output fails here.
    if (!(ids >> window)) return std::unexpected("xdotool search gave no window id");
    return window;
}

std::vector<std::string> Desktop::move_to(int x, int y) const {
    std::vector<std::string> arguments{"mousemove"};
    // pointer_ starts empty, so the first move always syncs. A second click(10, 10) builds
    // "mousemove 10 10" without --sync, which would otherwise wait for good.
    if (pointer_ != std::pair{x, y}) arguments.emplace_back("--sync");
    arguments.push_back(std::to_string(x));
    arguments.push_back(std::to_string(y));
    pointer_ = {x, y};
    return arguments;
}

std::expected<void, std::string> Desktop::click(int x, int y, int button) const {
    auto arguments = move_to(x, y);
    // xdotool chains commands in one run: the move, then the click at the new position.
    arguments.insert(arguments.end(), {"click", std::to_string(button)});
    auto done = xdotool(std::move(arguments), kInputLimit);
    if (!done) return std::unexpected(done.error());
    return {};
}

std::expected<void, std::string> Desktop::move(int x, int y) const {
    auto done = xdotool(move_to(x, y), kInputLimit);
    if (!done) return std::unexpected(done.error());
    return {};
}

std::expected<void, std::string> Desktop::wheel(int x, int y, int notches, Wheel direction) const {
    // X reports the wheel as buttons 4 (up) and 5 (down).
    auto arguments = move_to(x, y);
    // For 15 notches down this adds "click --repeat 15 --delay 20 5", with 20 ms between the
    // notches.
    arguments.insert(arguments.end(), {"click", "--repeat", std::to_string(notches), "--delay", "20",
                                       direction == Wheel::up ? "4" : "5"});
    auto done = xdotool(std::move(arguments), kInputLimit);
    if (!done) return std::unexpected(done.error());
    return {};
}

std::expected<void, std::string> Desktop::key(const std::string& name) const {
    auto done = xdotool({"key", name}, kInputLimit);
    if (!done) return std::unexpected(done.error());
    return {};
}

namespace {

// The code points of UTF-8 text; an invalid byte stands for itself.
std::vector<char32_t> code_points(const std::string& text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The length comes from the lead byte's high bits: 110xxxxx gives 2, 1110xxxx 3, 11110xxx
        // 4. A continuation or invalid byte counts as one byte.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
        // 0x7F >> length keeps the lead byte's payload bits. For "é" (C3 A9): 0xC3 & 0x1F = 3,
        // then (3 << 6) | (0xA9 & 0x3F) = 0xE9.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        // A sequence cut short by the end of the text stops early; i then passes the end and the
        // outer loop finishes.
        for (int k = 1; k < length && i + k < text.size(); ++k) {
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        points.push_back(point);
        i += static_cast<std::size_t>(length);
    }
    return points;
}

// X's key symbol for a character: Latin-1 as is, the rest in the Unicode range.
KeySym keysym_of(char32_t point) {
    // U+00E9 stays 0xE9, while U+20AC becomes 0x010020AC.
    return (point >= 0x20 && point <= 0x7E) || (point >= 0xA0 && point <= 0xFF) ? point : 0x01000000 | point;
}

}  // namespace

std::expected<void, std::string> Desktop::keep_keys_for(const std::string& text) const {
    std::vector<KeySym> missing;
    for (const char32_t point : code_points(text)) {
        // ASCII characters are never given a key here.
        if (point < 0x80) continue;
        // A character that repeats in the text lands in `missing` more than once; the loop below
        // skips the repeats through kept_keys_.
        if (const KeySym symbol = keysym_of(point); !kept_keys_.contains(symbol)) missing.push_back(symbol);
    }
    // When nothing is missing, no X connection is opened.
    if (missing.empty()) return {};
    Display* display = XOpenDisplay(display_.c_str());
    if (display == nullptr) return std::unexpected("cannot open display " + display_);
    int first = 0, last = 0;
    XDisplayKeycodes(display, &first, &last);
    int per_key = 0;
    // `map` holds (last - first + 1) rows of per_key symbols each.
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &per_key);
    std::vector<int> free_keys;
    for (int key = first; key <= last; ++key) {
        bool unused = true;
        // A keycode is free only when every column of its row is NoSymbol.
        for (int k = 0; k < per_key; ++k) unused = unused && map[(key - first) * per_key + k] == NoSymbol;
        if (unused) free_keys.push_back(key);
    }
    XFree(map);
    std::string failure;
    for (const KeySym symbol : missing) {
        // A nonzero keycode means the keyboard already has the symbol, so it is recorded without
        // remapping anything.
        if (XKeysymToKeycode(display, symbol) != 0 || kept_keys_.contains(symbol)) {
            kept_keys_.insert(symbol);
            continue;
        }
        // The last free key stays xdotool's, for what it still maps itself.
        if (free_keys.size() <= 1) {
            failure = "no free key left for the character U+" + std::to_string(symbol & 0xFFFFFF);
            break;
        }
        // The same symbol goes in both columns, so the character comes out with or without Shift
        // held.
        KeySym both[2] = {symbol, symbol};
        // Free keys are taken from the high end of the keycode range, one keycode for each call.
        XChangeKeyboardMapping(display, free_keys.back(), 2, both, 1);
        free_keys.pop_back();
        kept_keys_.insert(symbol);
    }
    // XSync has the server apply the new mapping before the connection closes and xdotool starts
    // typing.
    XSync(display, False);
    XCloseDisplay(display);
    if (!failure.empty()) return std::unexpected(failure);
    return {};
}

std::expected<void, std::string> Desktop::type(const std::string& text) const {
    // Keys are kept before typing starts, so xdotool finds every character already mapped.
    if (auto kept = keep_keys_for(text); !kept) return kept;
    // xdotool types a line feed as the keysym Linefeed, which no text box
    // takes for a new line: the Return key is what a user presses.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        // For "a\n\nb" this types "a", presses Return, skips the empty middle line, presses Return
        // again and types "b".
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty()) {
            // "--" keeps a line that starts with "-" from being read as an option; there are 30 ms
            // between the keys.
            auto done = xdotool({"type", "--delay", "30", "--", line}, kInputLimit);
            if (!done) return std::unexpected(done.error());
        }
        if (end == std::string::npos) return {};
        if (auto pressed = key("Return"); !pressed) return pressed;
        start = end + 1;
    }
}

std::expected<void, std::string> Desktop::close_window(WindowId window) const {
    Display* display = XOpenDisplay(display_.c_str());
    if (display == nullptr) return std::unexpected("cannot open display " + display_);
    x_error_code = 0;
    // The handler applies to the whole process, so it is swapped in only around the send and
    // restored afterwards.
    const auto previous_handler = XSetErrorHandler(record_x_error);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the X server delivers the event to the client that created the
    // window.
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    // XSync flushes the request and waits for any error, such as a window already gone, so the
    // handler has run before the check below.
    XSync(display, False);
    XCloseDisplay(display);
    XSetErrorHandler(previous_handler);
    // XSendEvent returns 0 when the event could not be converted for the wire.
    if (sent == 0 || x_error_code != 0) {
        return std::unexpected("cannot send the close request to window " + std::to_string(window) + " (X error " +
                               std::to_string(x_error_code) + ")");
    }
    return {};
}

}  // namespace orvan::e2e
