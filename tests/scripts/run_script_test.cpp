// scripts/run.sh as a newcomer runs it, twice and more, from a scratch copy
// of the checkout: the script itself, the real local service it starts, and
// in the steps that need packages, a build or a window, stand-ins (an
// install-deps.sh that finds nothing missing, a `cmake` first in PATH that
// does nothing, and in the console's place a program that writes down the
// folder it started in and the token it found there, then saves a token as
// a sign-in would).
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/child_process.hpp"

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

    // scripts/run.sh with `arguments`, started in the caller's folder.
    Finished run(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {(scratch_ / "checkout" / "scripts" / "run.sh").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const fs::path record = scratch_ / "record";
        const fs::path output = scratch_ / "run.log";
        fs::remove(record);
        fs::remove(output);
        auto child = orvan::e2e::ChildProcess::spawn(
            {.argv = std::move(argv),
             .environment = orvan::e2e::environment_with({{"PATH", (scratch_ / "bin").string() + ":" + std::getenv("PATH")},
                                                          {"RUN_SCRIPT_RECORD", record.string()},
                                                          {"ORVAN_API", std::nullopt}}),
             .working_directory = caller_,
             .output_file = output});
        if (!child) {
            ADD_FAILURE() << child.error();
            return {};
        }
        Finished finished;
        const auto status = child->wait_for_exit(60s);
        if (!status) ADD_FAILURE() << "scripts/run.sh did not end within 60 s";
        if (status && WIFEXITED(*status)) finished.status = WEXITSTATUS(*status);
        finished.output = read_file(output);
        return finished;
    }

    // What the console's stand-in wrote down at its start: folder, token, api.
    std::map<std::string, std::string> console_start() const {
        std::map<std::string, std::string> seen;
        std::istringstream lines(read_file(scratch_ / "record"));
        for (std::string line; std::getline(lines, line);) {
            const auto equals = line.find('=');
            if (equals != std::string::npos) seen[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return seen;
    }

    fs::path scratch_;
    fs::path demo_;
    fs::path caller_;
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

TEST_F(RunScriptTest, WithoutTheDemoTheConsoleStartsInTheCallersFolderWithItsToken) {
    const Finished finished = run({});
    ASSERT_EQ(finished.status, 0) << finished.output;
    const auto seen = console_start();
    EXPECT_EQ(seen.at("folder"), caller_.string());
    EXPECT_EQ(seen.at("token"), "the caller's");
    EXPECT_FALSE(fs::exists(demo_)) << "the plain run made no demo folder";
}

}  // namespace
