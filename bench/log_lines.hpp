// The lines a program adds to its log while a benchmark watches it: each
// call gives the complete lines written since the last one; a line still
// being written waits for its end.
//
//   LogLines log(scratch / "console.log");
//   for (const std::string& line : log.fresh()) ...
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace orvan::bench {

class LogLines {
public:
    LogLines() = default;
    explicit LogLines(std::filesystem::path path) : path_(std::move(path)) {}

    [[nodiscard]] std::vector<std::string> fresh() {
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset_));
        const std::string added{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        offset_ += added.size();
        partial_ += added;
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.emplace_back(partial_, start, end - start);
        }
        partial_.erase(0, start);
        return lines;
    }

private:
    std::filesystem::path path_;
    std::size_t offset_ = 0;
    std::string partial_;
};

}  // namespace orvan::bench
