// Programs started by the end-to-end test and the start-up benchmark: the
// console, Xvfb, xdotool and ImageMagick. Header-only so that the benchmark
// (bench/) can use it without a library of its own.
//
//   auto console = ChildProcess::spawn({.argv = {path}, .environment = environment_with({{"DISPLAY", ":1"}}),
//                                       .working_directory = dir, .output_file = dir / "console.log"});
//   auto status = console->wait_for_exit(std::chrono::seconds(30));   // none on timeout
//   auto shot = run_command({"import", "-window", "root", "shot.png"}, env, std::chrono::seconds(20));
//
// Each child leads a process group of its own, so that what it starts (the
// web view's helper processes) can be ended with it, and is killed when the
// thread that started it ends: a test that dies leaves nothing behind.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace orvan::e2e {

// This process's environment with `changes` applied: a value sets the
// variable, none removes it. Entries are "NAME=value".
inline std::vector<std::string> environment_with(const std::map<std::string, std::optional<std::string>>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string name(text.substr(0, text.find('=')));
        if (!changes.contains(name)) result.emplace_back(text);
    }
    for (const auto& [name, value] : changes) {
        if (value) result.push_back(name + "=" + *value);
    }
    return result;
}

struct SpawnOptions {
    std::vector<std::string> argv;  // argv[0] is looked up in PATH when it has no slash
    std::vector<std::string> environment;
    std::filesystem::path working_directory;  // empty: this process's
    std::filesystem::path output_file;        // standard output; empty: /dev/null
    std::filesystem::path error_file;         // standard error; empty: with standard output
    int pass_fd = -1;                         // becomes the child's fd 3
    int output_fd = -1;                       // instead of output_file
};

class ChildProcess {
public:
    // Starts the program; an error text when it cannot be started.
    [[nodiscard]] static std::expected<ChildProcess, std::string> spawn(SpawnOptions options) {
        if (options.argv.empty()) return std::unexpected("no program given");
        std::vector<char*> argv;
        for (auto& argument : options.argv) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& entry : options.environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string path_variable = "/usr/local/bin:/usr/bin:/bin";
        for (const auto& entry : options.environment) {
            if (entry.starts_with("PATH=")) path_variable = entry.substr(5);
        }
        const std::string program = resolve(options.argv.front(), path_variable);
        const std::string output = options.output_file.empty() ? "/dev/null" : options.output_file.string();
        const std::string error = options.error_file.string();
        const std::string directory = options.working_directory.string();

        // Everything the child needs is prepared above: between fork and exec
        // only async-signal-safe calls are allowed (other threads may hold locks).
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) return std::unexpected(std::string("fork: ") + std::strerror(errno));
        if (pid == 0) {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (const int number : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD}) ::signal(number, SIG_DFL);
            if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
            const int null_input = ::open("/dev/null", O_RDONLY);
            if (null_input >= 0) ::dup2(null_input, STDIN_FILENO);
            const int out = options.output_fd >= 0 ? options.output_fd
                                                   : ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (out < 0) ::_exit(126);
            ::dup2(out, STDOUT_FILENO);
            if (error.empty()) {
                ::dup2(out, STDERR_FILENO);
            } else {
                const int err = ::open(error.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
                if (err < 0) ::_exit(126);
                ::dup2(err, STDERR_FILENO);
            }
            if (options.pass_fd >= 0) ::dup2(options.pass_fd, 3);
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        // Also here, so that a signal to the group cannot miss a child that
        // has not run its own setpgid yet.
        ::setpgid(pid, pid);
        return ChildProcess(pid, options.argv.front());
    }

    ChildProcess(ChildProcess&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)), name_(std::move(other.name_)), status_(other.status_) {}
    ChildProcess& operator=(ChildProcess&& other) noexcept {
        if (this != &other) {
            kill_and_reap();
            pid_ = std::exchange(other.pid_, -1);
            name_ = std::move(other.name_);
            status_ = other.status_;
        }
        return *this;
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { kill_and_reap(); }

    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] const std::string& name() const { return name_; }

    // True until the process has ended (it is reaped then).
    [[nodiscard]] bool running() {
        if (pid_ < 0 || status_) return false;
        int status = 0;
        const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
        if (reaped == pid_) status_ = status;
        return !status_;
    }

    // The raw wait status once it has ended; none when it still runs after `limit`.
    [[nodiscard]] std::optional<int> wait_for_exit(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (running()) {
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return status_;
    }

    // Sends `signal` to the process and everything in its group.
    void signal_group(int signal) const {
        if (pid_ > 0) ::kill(-pid_, signal);
    }

    // SIGTERM to the process, then after `grace` SIGKILL to its group.
    void terminate(std::chrono::milliseconds grace) {
        if (pid_ < 0) return;
        if (running()) ::kill(pid_, SIGTERM);
        (void)wait_for_exit(grace);
        kill_and_reap();
    }

    // Kills the process's group and reaps the process itself.
    void kill_and_reap() {
        if (pid_ < 0) return;
        ::kill(-pid_, SIGKILL);
        if (!status_) {
            int status = 0;
            if (::waitpid(pid_, &status, 0) == pid_) status_ = status;
        }
        pid_ = -1;
    }

private:
    ChildProcess(pid_t pid, std::string name) : pid_(pid), name_(std::move(name)) {}

    static std::string resolve(const std::string& program, const std::string& path_variable) {
        if (program.find('/') != std::string::npos) return program;
        std::string_view rest = path_variable;
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const std::string_view directory = rest.substr(0, colon);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            if (directory.empty()) continue;
            const std::string candidate = std::string(directory) + "/" + program;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        return program;
    }

    pid_t pid_ = -1;
    std::string name_;
    std::optional<int> status_;
};

// "exit 0", "exit 3", "killed by signal 9": for failure messages.
[[nodiscard]] inline std::string describe_wait_status(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

struct CommandResult {
    int status = 0;  // raw wait status
    std::string output;
    [[nodiscard]] bool succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Runs a short-lived program to its end and collects its standard output
// (standard error goes to `error_file`, or is dropped). An error text when it
// cannot start or is still running after `limit` (it is killed then).
[[nodiscard]] inline std::expected<CommandResult, std::string> run_command(
    std::vector<std::string> argv, std::vector<std::string> environment, std::chrono::milliseconds limit,
    const std::filesystem::path& error_file = "/dev/null") {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(std::string("pipe: ") + std::strerror(errno));
    const std::string what = argv.empty() ? std::string() : argv.front();
    auto child = ChildProcess::spawn(
        {.argv = std::move(argv), .environment = std::move(environment), .error_file = error_file, .output_fd = pipe_fds[1]});
    ::close(pipe_fds[1]);
    if (!child) {
        ::close(pipe_fds[0]);
        return std::unexpected(child.error());
    }
    CommandResult result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::close(pipe_fds[0]);
            return std::unexpected(what + " did not finish within " + std::to_string(limit.count()) + " ms");
        }
        pollfd readable{pipe_fds[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char chunk[65536];
        const ssize_t n = ::read(pipe_fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.output.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const auto status = child->wait_for_exit(std::max(left, std::chrono::milliseconds(1000)));
    if (!status) return std::unexpected(what + " did not exit after closing its output");
    result.status = *status;
    return result;
}

}  // namespace orvan::e2e
