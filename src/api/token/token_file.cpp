#include "api/token/token_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>
#include <vector>

#include "api/token/token_protection.hpp"
#include "platform/text/utf8.hpp"
#include "platform/text/white_space.hpp"

namespace orvan::api {
namespace {

std::string working_directory() {
    std::vector<char> buffer(PATH_MAX);
    while (true) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
        if (errno != ERANGE) return ".";
        buffer.resize(buffer.size() * 2);
    }
}

// A token is a few hundred bytes; anything past this is no token file.
constexpr std::size_t kMaxTokenFileBytes = 64 * 1024;

// Reads the file only when it is a regular file of at most kMaxTokenFileBytes.
// A link is not followed, so it cannot hand a foreign file to the service,
// and a FIFO or device cannot block the start or fill the memory.
std::optional<std::string> read_token_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > static_cast<off_t>(kMaxTokenFileBytes)) {
        ::close(fd);
        return std::nullopt;
    }
    // Reading on past the limit catches a file that grew after fstat.
    std::string content;
    char chunk[4096];
    while (content.size() <= kMaxTokenFileBytes) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        content.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (content.size() > kMaxTokenFileBytes) return std::nullopt;
    return content;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Writes a temporary file beside `path` and renames it over `path`, so the
// file holds either the old or the new content, never a mix.
bool replace_by_rename(const std::string& path, std::string_view content) {
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());  // mode 0600
    if (fd < 0) return false;
    const bool written = ::fchmod(fd, 0600) == 0 && write_all(fd, content) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

// For a folder that allows no new file: rewrite the existing file in place.
bool replace_in_place(const std::string& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written =
        ::fchmod(fd, 0600) == 0 && ::ftruncate(fd, 0) == 0 && write_all(fd, content) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && written;
}

}  // namespace

std::string token_file_path() {
    std::string path = working_directory();
    if (!path.ends_with('/')) path += '/';
    path += kTokenFileName;
    return path;
}

std::optional<std::string> load_token() {
    auto content = read_token_file(token_file_path());
    if (!content) return std::nullopt;
    std::optional<std::string> text;
    if (is_protected_content(*content)) {
        text = unprotect_token(*content);
    } else {
        text = std::move(content);
    }
    if (!text || !orvan::text::is_valid_utf8(*text)) return std::nullopt;
    const std::string_view token = orvan::text::trim_white_space(*text);
    if (token.empty()) return std::nullopt;
    return std::string(token);
}

void save_token(std::string_view token) {
    const auto sealed = protect_token(token);
    if (!sealed) return;  // never fall back to the plain token
    const std::string path = token_file_path();
    if (!replace_by_rename(path, *sealed)) (void)replace_in_place(path, *sealed);
}

void clear_token() { (void)::unlink(token_file_path().c_str()); }

}  // namespace orvan::api
