// orvan-local-service run as its own process, the way an end-to-end test
// starts it: the base URL on the first line, a sign-in and a status request,
// one log line per request, and a clean exit on SIGTERM; then its seeded
// kernel with failures switched on from the command line, and its refusals.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "raw_client.hpp"

extern char** environ;

namespace orvan::local_service {
namespace {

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
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    bool started() const { return pid_ > 0; }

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
    const std::string base_url = program.read_line();
    ASSERT_TRUE(base_url.starts_with("http://127.0.0.1:")) << base_url;
    const auto port = static_cast<std::uint16_t>(std::stoi(base_url.substr(17)));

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
    const std::string base_url = program.read_line();
    ASSERT_TRUE(base_url.starts_with("http://127.0.0.1:")) << base_url;
    const auto port = static_cast<std::uint16_t>(std::stoi(base_url.substr(17)));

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
