// orvan-local-service run as its own process, the way an end-to-end test
// starts it: the base URL on the first line, a sign-in and a status request,
// one log line per request, and a clean exit on SIGTERM, also while nobody
// reads its standard output; then its seeded kernel with failures switched
// on from the command line, and its refusals.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "raw_client.hpp"

extern char** environ;

namespace orvan::local_service {
namespace {

using namespace std::chrono_literals;

class Program {
public:
    explicit Program(std::vector<std::string> arguments) {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        arguments.insert(arguments.begin(), ORVAN_LOCAL_SERVICE_PROGRAM);
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        stdout_ = out[0];
    }
    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0) ::close(stdout_);
    }

    // The next line of its standard output; empty when none comes within 5 s.
    std::string read_line() {
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            pollfd p{stdout_, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) return {};
            char chunk[4096];
            const auto n = ::read(stdout_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Sends `signal` and gives the exit status (-1 when it did not exit normally).
    int stop(int signal) {
        ::kill(pid_, signal);
        return wait();
    }
    // Sends `signal`; the exit status as wait_for() gives it.
    std::optional<int> stop_within(int signal, std::chrono::milliseconds limit) {
        ::kill(pid_, signal);
        return wait_for(limit);
    }
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The exit status once it exits within `limit` (-1 when not normally);
    // none when it is still running then.
    std::optional<int> wait_for(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(5ms);
        }
    }

    bool started() const { return pid_ > 0; }
    // The read end of its standard output.
    int output() const { return stdout_; }
    // The port of the base URL on its first line; 0 when none came.
    std::uint16_t read_port() {
        const std::string base_url = read_line();
        EXPECT_TRUE(base_url.starts_with("http://127.0.0.1:")) << base_url;
        return base_url.starts_with("http://127.0.0.1:") ? static_cast<std::uint16_t>(std::stoi(base_url.substr(17)))
                                                        : 0;
    }

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
    std::string buffer_;
};

std::string call(std::uint16_t port, const std::string& request) {
    Socket client(port);
    client.send(request);
    return body_of(client.read_to_close());
}

TEST(LocalServiceProgram, ServesTheAccountAndLogsEachRequest) {
    const auto log = std::filesystem::temp_directory_path() /
                     ("local-service-program-" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(log);
    Program program({"--port", "0", "--email", "op@example.org", "--password", "p w", "--log", log.string()});
    ASSERT_TRUE(program.started());
    const auto port = program.read_port();
    ASSERT_NE(port, 0);

    const std::string credentials = R"({"email":"op@example.org","password":"p w"})";
    const auto login = nlohmann::json::parse(call(
        port, "POST /api/auth/login HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: " +
                  std::to_string(credentials.size()) + "\r\nConnection: close\r\n\r\n" + credentials));
    ASSERT_EQ(login["code"], 0) << login;
    const std::string token = login["data"]["token"];
    const auto status = nlohmann::json::parse(call(
        port, "GET /api/kernel/status HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(status["code"], 0);
    EXPECT_EQ(status["data"]["platform"], "linux-x86_64");
    const auto refused =
        nlohmann::json::parse(call(port, "GET /api/kernel/status HTTP/1.1\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(refused["code"], 401);

    EXPECT_EQ(program.read_line(), "POST /api/auth/login authorization=no");
    EXPECT_EQ(program.read_line(), "GET /api/kernel/status authorization=yes");
    EXPECT_EQ(program.read_line(), "GET /api/kernel/status authorization=no");
    EXPECT_EQ(program.stop(SIGTERM), 0);

    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "POST /api/auth/login authorization=no body={\"email\":\"op@example.org\",\"password\":\"[redacted]\"}\n"
              "GET /api/kernel/status authorization=yes body=\n"
              "GET /api/kernel/status authorization=no body=\n");
    std::filesystem::remove(log);
}

// A request whose log line is about 4 KiB, numbered: a few fill a pipe.
std::string health_target(int number) {
    return "/api/health?n=" + std::to_string(number) + "&pad=" + std::string(4000, 'p');
}

std::string health_line(int number) { return "GET " + health_target(number) + " authorization=no"; }

bool answered(std::uint16_t port, int number) {
    Socket client(port);
    client.send("GET " + health_target(number) + " HTTP/1.1\r\nConnection: close\r\n\r\n");
    return client.read_to_close().starts_with("HTTP/1.1 200 OK\r\n");
}

// Far more than the pipe and the log's queue hold together.
constexpr int kFlood = 600;

TEST(LocalServiceProgram, AnUnreadStandardOutputNeitherStopsAnsweringNorKeepsSigtermWaiting) {
    Program program({"--email", "op@example.org", "--password", "pw"});
    ASSERT_TRUE(program.started());
    const auto port = program.read_port();  // the only read of its standard output
    ASSERT_NE(port, 0);

    // Full: less room left than one line takes (a pipe holds its bytes in pages and stops short of its size).
    const int full = ::fcntl(program.output(), F_GETPIPE_SZ) - 4096;
    int number = 0;
    for (int in_pipe = 0; in_pipe < full; ::ioctl(program.output(), FIONREAD, &in_pipe)) {
        ASSERT_LT(number, kFlood) << "standard output never filled: " << in_pipe << " bytes";
        ASSERT_TRUE(answered(port, ++number)) << "request " << number;
    }
    // Standard output is full: the service goes on answering.
    for (const int last = number + kFlood; number < last;) ASSERT_TRUE(answered(port, ++number)) << "request " << number;

    EXPECT_EQ(program.stop_within(SIGTERM, 2s), std::optional<int>(0)) << "SIGTERM did not end it within 2 s";
}

// The lines that found the log's queue full are counted, and the count is
// written as soon as standard output takes lines again, before the next one.
TEST(LocalServiceProgram, LinesDroppedWhileStandardOutputWasNotReadAreCountedOnceItIs) {
    Program program({"--email", "op@example.org", "--password", "pw"});
    ASSERT_TRUE(program.started());
    const auto port = program.read_port();
    ASSERT_NE(port, 0);
    for (int number = 1; number <= kFlood; ++number) ASSERT_TRUE(answered(port, number)) << "request " << number;

    // Read from now on; requests go on until one of them shows in what is read.
    std::mutex mutex;
    std::string output;
    std::atomic<bool> reading{true};
    std::thread reader([&] {
        char chunk[65536];
        while (reading.load()) {
            pollfd p{program.output(), POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const auto n = ::read(program.output(), chunk, sizeof chunk);
            if (n <= 0) return;
            std::lock_guard lock(mutex);
            output.append(chunk, static_cast<std::size_t>(n));
        }
    });
    int sent = kFlood;
    for (const auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
        ASSERT_TRUE(answered(port, ++sent));
        std::this_thread::sleep_for(20ms);
        std::lock_guard lock(mutex);
        if (output.ends_with(health_line(sent) + "\n")) break;
    }
    reading.store(false);
    reader.join();
    EXPECT_EQ(program.stop(SIGTERM), 0);

    // The first lines taken in order, then the count, then the lines after it.
    std::istringstream lines(output);
    std::string line;
    int written = 0;
    while (std::getline(lines, line) && line == health_line(written + 1)) ++written;
    const std::string suffix = " request lines not written: standard output was not taking them)";
    ASSERT_TRUE(line.starts_with("(") && line.ends_with(suffix)) << line.substr(0, 200);
    const int dropped = std::stoi(line.substr(1));
    EXPECT_GT(written, 0);
    EXPECT_GT(dropped, 0);
    for (int number = written + dropped + 1; number <= sent; ++number) {
        ASSERT_TRUE(std::getline(lines, line)) << "line of request " << number << " missing";
        EXPECT_EQ(line, health_line(number));
    }
    EXPECT_FALSE(std::getline(lines, line)) << "more than was sent: " << line.substr(0, 200);
}

TEST(LocalServiceProgram, RefusesIncompleteOptions) {
    Program missing_password({"--email", "op@example.org"});
    EXPECT_EQ(missing_password.wait(), 2);
    Program bad_port({"--port", "70000", "--email", "e", "--password", "p"});
    EXPECT_EQ(bad_port.wait(), 2);
}

// The local service behind the program: seeded, with the failures asked for.
TEST(LocalServiceProgram, ServesTheSeededKernelWithTheFailuresAskedFor) {
    Program program({"--email", "op@example.org", "--password", "pw", "--fail", "audit_list=http500", "--fail",
                     "gate_check=code:409", "--fail", "gate_check=null", "--fail", "kernel_metrics_get=slow:200"});
    ASSERT_TRUE(program.started());
    const auto port = program.read_port();
    ASSERT_NE(port, 0);

    const std::string credentials = R"({"email":"op@example.org","password":"pw"})";
    const auto login = nlohmann::json::parse(call(
        port, "POST /api/auth/login HTTP/1.1\r\nContent-Length: " + std::to_string(credentials.size()) +
                  "\r\nConnection: close\r\n\r\n" + credentials));
    const std::string token = login["data"]["token"];
    auto request = [&](const std::string& line, const std::string& body = "") {
        Socket client(port);
        client.send(line + "\r\nAuthorization: Bearer " + token + "\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        return client.read_to_close();
    };

    EXPECT_TRUE(request("GET /api/kernel/audit?limit=100&offset=0 HTTP/1.1").starts_with("HTTP/1.1 500 "));
    // The later --fail for an operation replaces the earlier one.
    const auto gate = nlohmann::json::parse(
        body_of(request("POST /api/kernel/gate HTTP/1.1", R"({"description":"d","outlet":"local"})")));
    EXPECT_EQ(gate, nlohmann::json::parse(R"({"code":0,"message":"ok","data":null})"));
    const auto started = std::chrono::steady_clock::now();
    const auto metrics = nlohmann::json::parse(body_of(request("GET /api/kernel/metrics HTTP/1.1")));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
    EXPECT_EQ(metrics["code"], 0);
    const auto inflight = nlohmann::json::parse(body_of(request("GET /api/kernel/inflight HTTP/1.1")));
    EXPECT_EQ(inflight["data"].size(), 4u);
    EXPECT_EQ(program.stop(SIGTERM), 0);
}

TEST(LocalServiceProgram, HelpAndRefusedFailures) {
    Program help({"--help"});
    EXPECT_TRUE(help.read_line().starts_with("usage: orvan-local-service ")) << "the usage on standard output";
    EXPECT_EQ(help.wait(), 0);
    for (const char* failure : {"audit_lists=http500", "audit_list=teapot", "audit_list", "gate_check=slow"}) {
        SCOPED_TRACE(failure);
        Program refused({"--email", "e", "--password", "p", "--fail", failure});
        EXPECT_EQ(refused.read_line(), "") << "no base URL: it did not start";
        EXPECT_EQ(refused.wait(), 2);
    }
}

}  // namespace
}  // namespace orvan::local_service
