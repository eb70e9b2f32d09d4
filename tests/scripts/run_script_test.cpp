// scripts/run.sh as a newcomer runs it, twice and more, from a scratch copy
// of the checkout: the script itself, the real local service it starts, and
// in the steps that need packages, a build or a window, stand-ins (an
// install-deps.sh that finds nothing missing, a `cmake` first in PATH that
// does nothing, and in the console's place a program that writes down the
// folder it started in and the token it found there, then saves a token as
// a sign-in would; asked to, it waits before it ends, so that the test can
// look at the demo while it runs).
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/child_process.hpp"
#include "local_service/raw_client.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& text, bool executable = false) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    if (executable) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

constexpr const char* kConsoleStandIn = R"sh(#!/bin/sh
{
  echo "folder=$(pwd -P)"
  if [ -e .orvan_token ]; then echo "token=$(cat .orvan_token)"; else echo "token=none"; fi
  echo "api=${ORVAN_API-}"
} >"$RUN_SCRIPT_RECORD"
printf 'issued by %s' "${ORVAN_API-}" >.orvan_token
if [ -n "${RUN_SCRIPT_RELEASE-}" ]; then
  while [ ! -e "$RUN_SCRIPT_RELEASE" ]; do sleep 0.05; done
fi
)sh";

struct Finished {
    int status = -1;  // the exit status; -1 when it did not exit by itself
    std::string output;
};

class RunScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orvan-run-script-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch_ = fs::canonical(pattern);
        record_ = scratch_ / "record";
        output_ = scratch_ / "run.log";
        const fs::path checkout = scratch_ / "checkout";
        fs::create_directories(checkout / "scripts");
        fs::copy_file(fs::path(ORVAN_SOURCE_DIR) / "scripts" / "run.sh", checkout / "scripts" / "run.sh");
        write_file(checkout / "scripts" / "install-deps.sh", "#!/bin/sh\nexit 0\n", true);
        write_file(scratch_ / "bin" / "cmake", "#!/bin/sh\nexit 0\n", true);
        const fs::path build = checkout / "build" / "default";
        fs::create_directories(build / "local_service");
        fs::create_symlink(ORVAN_LOCAL_SERVICE_PROGRAM, build / "local_service" / "orvan-local-service");
        write_file(build / "src" / "main" / "orvan-console", kConsoleStandIn, true);
        demo_ = build / "demo";
        caller_ = scratch_ / "caller";
        write_file(caller_ / ".orvan_token", "the caller's");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }

    // scripts/run.sh with `arguments`, started in the caller's folder; with
    // `release`, the console's stand-in waits for that file before it ends.
    std::optional<orvan::e2e::ChildProcess> start(const std::vector<std::string>& arguments,
                                                  std::optional<fs::path> release = std::nullopt) {
        std::vector<std::string> argv = {(scratch_ / "checkout" / "scripts" / "run.sh").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        fs::remove(record_);
        fs::remove(output_);
        auto child = orvan::e2e::ChildProcess::spawn(
            {.argv = std::move(argv),
             .environment = orvan::e2e::environment_with(
                 {{"PATH", (scratch_ / "bin").string() + ":" + std::getenv("PATH")},
                  {"RUN_SCRIPT_RECORD", record_.string()},
                  {"RUN_SCRIPT_RELEASE", release ? std::optional(release->string()) : std::nullopt},
                  {"ORVAN_API", std::nullopt}}),
             .working_directory = caller_,
             .output_file = output_});
        if (!child) {
            ADD_FAILURE() << child.error();
            return std::nullopt;
        }
        return std::move(*child);
    }
    Finished finish(orvan::e2e::ChildProcess& child) {
        Finished finished;
        const auto status = child.wait_for_exit(60s);
        if (!status) ADD_FAILURE() << "scripts/run.sh did not end within 60 s";
        if (status && WIFEXITED(*status)) finished.status = WEXITSTATUS(*status);
        finished.output = read_file(output_);
        return finished;
    }
    Finished run(const std::vector<std::string>& arguments) {
        auto child = start(arguments);
        return child ? finish(*child) : Finished{};
    }

    // What the console's stand-in wrote down at its start: folder, token, api.
    std::map<std::string, std::string> console_start() const {
        std::map<std::string, std::string> seen;
        std::istringstream lines(read_file(record_));
        for (std::string line; std::getline(lines, line);) {
            const auto equals = line.find('=');
            if (equals != std::string::npos) seen[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return seen;
    }

    fs::path scratch_;
    fs::path demo_;
    fs::path caller_;
    fs::path record_;  // what the console's stand-in wrote down
    fs::path output_;  // what run.sh printed
};

TEST_F(RunScriptTest, EveryDemoRunStartsSignedOut) {
    for (int run_number = 1; run_number <= 2; ++run_number) {
        SCOPED_TRACE("demo run " + std::to_string(run_number));
        const Finished finished = run({"--demo"});
        ASSERT_EQ(finished.status, 0) << finished.output;
        const auto seen = console_start();
        EXPECT_EQ(seen.at("folder"), demo_.string());
        EXPECT_EQ(seen.at("token"), "none") << "a token an earlier run's service issued was left in place";
        EXPECT_TRUE(seen.at("api").starts_with("http://127.0.0.1:")) << seen.at("api");
        // What the sign-in saved stays until the next demo starts.
        EXPECT_EQ(read_file(demo_ / ".orvan_token"), "issued by " + seen.at("api"));
    }
    EXPECT_EQ(read_file(caller_ / ".orvan_token"), "the caller's");
}

TEST_F(RunScriptTest, ADemoRemovesOnlyItsOwnTokenFileNeverWhatALinkThereNames) {
    const fs::path outside = scratch_ / "outside-token";
    write_file(outside, "kept");
    fs::create_directories(demo_);
    fs::create_symlink(outside, demo_ / ".orvan_token");

    const Finished finished = run({"--demo"});
    ASSERT_EQ(finished.status, 0) << finished.output;
    EXPECT_EQ(console_start().at("token"), "none");
    EXPECT_EQ(read_file(outside), "kept");
    EXPECT_FALSE(fs::is_symlink(demo_ / ".orvan_token"));
    EXPECT_EQ(read_file(caller_ / ".orvan_token"), "the caller's");
}

// What follows `prefix` on the line of `text` that starts with it, up to `end`.
std::string printed(const std::string& text, const std::string& prefix, const std::string& end = "\n") {
    const auto at = text.find(prefix);
    if (at == std::string::npos) return {};
    const auto from = at + prefix.size();
    return text.substr(from, text.find(end, from) - from);
}

// Every process's command line, as any local user can read it.
std::vector<std::string> command_lines() {
    std::vector<std::string> lines;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        lines.push_back(read_file(entry.path() / "cmdline"));  // empty once the process is gone
    }
    return lines;
}

TEST_F(RunScriptTest, TheDemosPasswordIsOnNoCommandLineAndItsAccountSignsIn) {
    const fs::path release = scratch_ / "release";
    auto demo = start({"--demo"}, release);
    ASSERT_TRUE(demo);
    // Running once the console's stand-in has written down its start, the account printed before it.
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         !read_file(record_).contains("api=") && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(20ms);
    }
    const std::string output = read_file(output_);
    const std::string email = printed(output, "Sign in with the e-mail address ", " ");
    const std::string password = printed(output, " and the password ");
    const std::string base_url = printed(output, "Local service: ", " ");
    ASSERT_EQ(email, "demo@example.org") << output;
    ASSERT_GE(password.size(), 12u) << output;
    ASSERT_TRUE(base_url.starts_with("http://127.0.0.1:")) << output;

    const auto lines = command_lines();
    EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& line) { return line.contains("orvan-local-service"); }))
        << "the demo's service is among the processes looked at";
    for (const std::string& line : lines) EXPECT_FALSE(line.contains(password)) << "a command line with it: " << line;

    const std::string credentials = R"({"email":")" + email + R"(","password":")" + password + R"("})";
    orvan::local_service::Socket client(static_cast<std::uint16_t>(std::stoi(base_url.substr(17))));
    client.send("POST /api/auth/login HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: " +
                std::to_string(credentials.size()) + "\r\nConnection: close\r\n\r\n" + credentials);
    const std::string answer = client.read_to_close();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
    EXPECT_TRUE(orvan::local_service::body_of(answer).starts_with(R"({"code":0,)")) << answer;

    write_file(release, "");
    EXPECT_EQ(finish(*demo).status, 0);
}

TEST_F(RunScriptTest, WithoutTheDemoTheConsoleStartsInTheCallersFolderWithItsToken) {
    const Finished finished = run({});
    ASSERT_EQ(finished.status, 0) << finished.output;
    const auto seen = console_start();
    EXPECT_EQ(seen.at("folder"), caller_.string());
    EXPECT_EQ(seen.at("token"), "the caller's");
    EXPECT_FALSE(fs::exists(demo_)) << "the plain run made no demo folder";
}

}  // namespace
