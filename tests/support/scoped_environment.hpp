// Test scaffolding for code that reads the working directory and the
// environment: a fresh temporary folder as the working directory, its own
// XDG_CONFIG_HOME and XDG_DATA_HOME, and a variable set for the test; all
// put back when the object goes away.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <deque>

namespace orvan_client::testing {

class ScopedVariable {
public:
    ScopedVariable(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) saved_ = old;
        set(value);
    }
    ~ScopedVariable() { set(saved_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    std::string name_;
    std::optional<std::string> saved_;
};

class ScopedWorkspace {
public:
    ScopedWorkspace() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvan-test-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
        std::filesystem::create_directories(root_ / "work");
        std::filesystem::create_directories(root_ / "config");
        std::filesystem::create_directories(root_ / "data");
        saved_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(root_ / "work");
        variables_.emplace_back("XDG_CONFIG_HOME", (root_ / "config").string());
        variables_.emplace_back("XDG_DATA_HOME", (root_ / "data").string());
    }
    ~ScopedWorkspace() {
        std::filesystem::current_path(saved_cwd_);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ScopedWorkspace(const ScopedWorkspace&) = delete;
    ScopedWorkspace& operator=(const ScopedWorkspace&) = delete;

    std::filesystem::path work() const { return root_ / "work"; }
    std::filesystem::path token_file() const { return work() / ".orvan_token"; }

    void write_token_file(const std::string& content) const {
        std::ofstream(token_file(), std::ios::binary) << content;
    }
    std::optional<std::string> read_token_file() const {
        std::ifstream in(token_file(), std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path root_;
    std::filesystem::path saved_cwd_;
    std::deque<ScopedVariable> variables_;
};

}  // namespace orvan_client::testing
