// An X server of the test's own: Xvfb on a display number it picks itself
// (-displayfd), 1280x800 at 24 bits, no TCP. Ends with the object (asked
// first, so that it removes its lock file and socket).
// Header-only, shared with the start-up benchmark.
//
//   auto display = VirtualDisplay::start(artifacts / "xvfb.log");
//   ASSERT_TRUE(display) << display.error();
//   environment_with({{"DISPLAY", display->name()}});
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <utility>

#include "e2e/child_process.hpp"

namespace orvan::e2e {

class VirtualDisplay {
public:
    // Waits until the server accepts connections (it writes its number then).
    [[nodiscard]] static std::expected<VirtualDisplay, std::string> start(
        const std::filesystem::path& log_file, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected("pipe failed");
        auto server = ChildProcess::spawn({
            .argv = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
            .environment = environment_with({}),
            .output_file = log_file,
            .pass_fd = pipe_fds[1],
        });
        ::close(pipe_fds[1]);
        if (!server) {
            ::close(pipe_fds[0]);
            return std::unexpected("cannot start Xvfb: " + server.error());
        }

        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (number.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd readable{pipe_fds[0], POLLIN, 0};
            const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) continue;
            char chunk[32];
            const ssize_t n = ::read(pipe_fds[0], chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // Xvfb ended (not installed, or it failed)
            number.append(chunk, static_cast<std::size_t>(n));
        }
        ::close(pipe_fds[0]);
        const auto end = number.find('\n');
        if (end == std::string::npos || end == 0) {
            const bool ended = !server->running();
            return std::unexpected(std::string(ended ? "Xvfb ended before it was ready" : "Xvfb was not ready in time") +
                                   " (see " + log_file.string() + ")");
        }
        return VirtualDisplay(std::move(*server), ":" + number.substr(0, end));
    }

    VirtualDisplay(VirtualDisplay&&) noexcept = default;
    VirtualDisplay& operator=(VirtualDisplay&&) noexcept = default;
    ~VirtualDisplay() { server_.terminate(std::chrono::seconds(5)); }

    // ":N", for DISPLAY.
    [[nodiscard]] const std::string& name() const { return name_; }

private:
    VirtualDisplay(ChildProcess server, std::string name) : server_(std::move(server)), name_(std::move(name)) {}

    ChildProcess server_;
    std::string name_;
};

}  // namespace orvan::e2e
