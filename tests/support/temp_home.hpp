// A throw-away working directory and XDG_CONFIG_HOME for a test, so the
// token file and its key never touch the user's own; both are put back when
// the object goes.
//
//   TempHome home;                       // cwd = <tmp>/work, XDG_CONFIG_HOME = <tmp>/config
//   std::filesystem::exists(home.token_file());
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace orvan::testing {

class TempHome {
public:
    TempHome() {
        namespace fs = std::filesystem;
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_config_ = old;
        saved_cwd_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "orvan-shell-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
            return;
        }
        root_ = pattern;
        fs::create_directories(root_ / "work");
        fs::current_path(root_ / "work");
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    }
    ~TempHome() {
        std::error_code ignored;
        std::filesystem::current_path(saved_cwd_, ignored);
        if (saved_config_) {
            ::setenv("XDG_CONFIG_HOME", saved_config_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    std::filesystem::path token_file() const { return root_ / "work" / ".orvan_token"; }

    std::string read_token_file() const {
        std::ifstream in(token_file(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void write_token_file(std::string_view content) const {
        std::ofstream out(token_file(), std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }

private:
    std::filesystem::path root_;
    std::filesystem::path saved_cwd_;
    std::optional<std::string> saved_config_;
};

}  // namespace orvan::testing
