// A throw-away working directory and XDG_CONFIG_HOME for a test, so the
// token file and its key never touch the user's own; both are put back when
// the object goes.
//
//   TempHome home;                       // cwd = <tmp>/work, XDG_CONFIG_HOME = <tmp>/config
//   std::filesystem::exists(home.token_file());
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "support/scoped_environment.hpp"

namespace orvan::testing {

class TempHome {
public:
    TempHome() {
        namespace fs = std::filesystem;
        saved_cwd_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "orvan-shell-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
            return;
        }
        root_ = pattern;
        fs::create_directories(root_ / "work");
        fs::current_path(root_ / "work");
        config_home_.set((root_ / "config").string());
    }
    ~TempHome() {
        std::error_code ignored;
        std::filesystem::current_path(saved_cwd_, ignored);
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
    ScopedEnvironment config_home_{"XDG_CONFIG_HOME"};
    std::filesystem::path root_;
    std::filesystem::path saved_cwd_;
};

}  // namespace orvan::testing
