/*
 * Seals the saved sign-in token with AES-256-GCM under a per-user 32-byte key, and opens it again.
 * key_for_sealing opens or creates the private folder orvan-console under the configuration home,
 * then reads token.key or makes a new one; unprotect_token only opens the folder and reads the
 * key, creating neither. Sealed text is the 5-byte marker, a 12-byte random nonce, ciphertext as
 * long as the token, and a 16-byte tag, with the marker also authenticated as associated data. A
 * key is accepted only as a regular file of exactly 32 bytes, owned by the effective user, mode
 * 0600.
 */
#include "api/token/token_protection.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace orvan::api {
namespace {

// 0xFF can never start UTF-8 text, so a plain token is never taken for sealed
// content; the last byte is the format's version.
constexpr std::string_view kMarker{"\xFF" "OTK" "\x01", 5};
// Sizes in bytes of the AES-256 key, the GCM nonce and the tag. A token of n bytes seals to 5 + 12
// + n + 16, so a 40-byte token becomes 73 bytes.
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

// With HOME=/home/u and no usable XDG_CONFIG_HOME, the key lives at
// /home/u/.config/orvan-console/token.key.
constexpr const char* kKeyFolderName = "orvan-console";
constexpr const char* kKeyFileName = "token.key";

// The key bytes, wiped when dropped.
class SecretKey {
public:
    SecretKey() = default;
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;
    // The move copies the bytes and then wipes the source, so only the new object still holds the
    // key. read_key and create_key return keys by value through this move.
    SecretKey(SecretKey&& other) noexcept : bytes_(other.bytes_) { OPENSSL_cleanse(other.bytes_.data(), kKeySize); }
    SecretKey& operator=(SecretKey&&) = delete;
    ~SecretKey() { OPENSSL_cleanse(bytes_.data(), kKeySize); }

    unsigned char* data() { return bytes_.data(); }
    const unsigned char* data() const { return bytes_.data(); }

private:
    std::array<unsigned char, kKeySize> bytes_{};
};

class FileDescriptor {
public:
    // Owns one descriptor and closes it on destruction; -1 means none. A move sets the source to
    // -1 so the descriptor is closed once.
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// Must run right after the failing call, before anything else can change errno. An EACCES from
// open gives, for example, "cannot open the key folder: Permission denied".
std::string errno_text(std::string_view what) {
    std::string text(what);
    text += ": ";
    text += std::strerror(errno);
    return text;
}

// XDG_CONFIG_HOME wins only when it starts with '/'; otherwise HOME plus "/.config" is used. An
// empty HOME counts as unset and yields the error.
std::expected<std::string, std::string> config_home() {
    // A relative XDG_CONFIG_HOME is invalid by the XDG rules and is ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return std::string(xdg);
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config";
    return std::unexpected("no configuration folder: neither XDG_CONFIG_HOME nor HOME is set");
}

// Creates every missing folder of `path` with mode 0700.
std::expected<void, std::string> make_folders(const std::string& path) {
    // Walks each '/'-ended prefix, starting the search at 1 so the root itself is skipped. For
    // "/home/u/.config/orvan-console" it tries "/home", "/home/u", "/home/u/.config", then the
    // whole path, and returns after the npos step. EEXIST is accepted, so folders that already
    // exist keep their modes.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return std::unexpected(errno_text("cannot create the key folder"));
        }
        if (slash == std::string::npos) return {};
    }
}

// The folder that holds the key, made private to the user.
std::expected<FileDescriptor, std::string> open_key_folder(bool create) {
    // create is false when unsealing, so reading never makes folders. O_NOFOLLOW refuses a link as
    // the last component. A folder owned by another user is refused. Any other mode, such as 0755,
    // is set to 0700; the 07777 mask also catches setuid and sticky bits.
    auto base = config_home();
    if (!base) return std::unexpected(base.error());
    const std::string folder = *base + "/" + kKeyFolderName;
    if (create) {
        if (auto made = make_folders(folder); !made) return std::unexpected(made.error());
    }
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return std::unexpected(errno_text("cannot open the key folder"));
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return std::unexpected(errno_text("cannot inspect the key folder"));
    if (status.st_uid != ::geteuid()) return std::unexpected("the key folder belongs to another user");
    if ((status.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) {
        return std::unexpected(errno_text("cannot make the key folder private"));
    }
    return fd;
}

// Loops over short writes: if 10 of 32 bytes go out, the next round writes the remaining 22. EINTR
// retries without moving.
bool write_all(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// missing: no key file yet. untrusted: a key that others could read or
// change, so it guards nothing. unusable: something else under the key's
// name, left alone.
enum class KeyFault { missing, untrusted, unusable };

struct KeyError {
    KeyFault fault;
    std::string text;
};

// Checks in order: an open failure (ENOENT is missing, anything else, including a link refused by
// O_NOFOLLOW, is unusable); not a regular file; wrong owner or a mode other than exactly 0600; a
// size other than 32. Because the owner and mode check comes before the size check, a 0644 file of
// any size counts as untrusted. O_NONBLOCK keeps a FIFO under the key's name from blocking the
// open.
std::expected<SecretKey, KeyError> read_key(int folder) {
    FileDescriptor fd(::openat(folder, kKeyFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        const auto fault = errno == ENOENT ? KeyFault::missing : KeyFault::unusable;
        return std::unexpected(KeyError{fault, errno_text("cannot open the key file")});
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::unexpected(KeyError{KeyFault::unusable, "the key file does not hold a key"});
    }
    if (status.st_uid != ::geteuid() || (status.st_mode & 07777) != 0600) {
        return std::unexpected(KeyError{KeyFault::untrusted, "the key file is open to other users"});
    }
    if (status.st_size != static_cast<off_t>(kKeySize)) {
        return std::unexpected(KeyError{KeyFault::unusable, "the key file does not hold a key"});
    }
    SecretKey key;
    std::size_t have = 0;
    while (have < kKeySize) {
        const ssize_t got = ::read(fd.get(), key.data() + have, kKeySize - have);
        if (got < 0 && errno == EINTR) continue;
        // A read that ends before 32 bytes, for example because the file shrank after fstat, makes
        // the key unusable.
        if (got <= 0) return std::unexpected(KeyError{KeyFault::unusable, "the key file cannot be read"});
        have += static_cast<std::size_t>(got);
    }
    return key;
}

// Writes a new key under `name`; the error is the errno of the failure
// (EEXIST when that name exists already).
std::expected<void, int> write_new_key_file(int folder, const char* name, const SecretKey& key) {
    // O_EXCL makes creation fail with EEXIST rather than overwrite. On a failed write or fsync,
    // errno is saved before unlinkat can change it, and the partial file is removed.
    FileDescriptor fd(::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) return std::unexpected(errno);
    if (!write_all(fd.get(), key.data(), kKeySize) || ::fsync(fd.get()) != 0) {
        const int error = errno;
        ::unlinkat(folder, name, 0);
        return std::unexpected(error);
    }
    return {};
}

std::string key_file_error(int error) {
    return std::string("cannot create the key file: ") + std::strerror(error);
}

// Used when another process placed token.key first. Any fault, including untrusted, is returned
// only as text; nothing is deleted here.
std::expected<SecretKey, std::string> read_existing_key(int folder) {
    auto key = read_key(folder);
    if (!key) return std::unexpected(key.error().text);
    return std::move(*key);
}

// Makes the key. It is written completely under a temporary name and then
// linked into place, so a second process sees either no key or the whole key,
// and never replaces one that exists.
std::expected<SecretKey, std::string> create_key(int folder) {
    SecretKey key;
    std::array<unsigned char, 8> suffix{};
    if (RAND_bytes(key.data(), kKeySize) != 1 || RAND_bytes(suffix.data(), suffix.size()) != 1) {
        return std::unexpected("no random bytes for the key");
    }
    // Eight random bytes become 16 lowercase hex digits, for example byte 0x3A gives "3a", so
    // concurrent creators use different temporary names.
    std::string temporary = std::string(kKeyFileName) + ".";
    for (const unsigned char byte : suffix) {
        temporary += "0123456789abcdef"[byte >> 4];
        temporary += "0123456789abcdef"[byte & 0xF];
    }
    if (auto written = write_new_key_file(folder, temporary.c_str(), key); !written) {
        return std::unexpected(key_file_error(written.error()));
    }
    // linkat fails with EEXIST when token.key already exists, so an existing key is never
    // replaced. link_error is captured before unlinkat, and the temporary name is removed on every
    // path.
    const int linked = ::linkat(folder, temporary.c_str(), folder, kKeyFileName, 0);
    const int link_error = errno;
    ::unlinkat(folder, temporary.c_str(), 0);
    if (linked == 0) return key;
    // Another process won the race, so its key is read instead of ours.
    if (link_error == EEXIST) return read_existing_key(folder);

    // A file system without hard links: create the key file in place, still exclusively.
    if (auto written = write_new_key_file(folder, kKeyFileName, key); !written) {
        // Any link error other than EEXIST leads here. An O_EXCL creation that hits EEXIST also
        // defers to the file that is now present.
        if (written.error() == EEXIST) return read_existing_key(folder);
        return std::unexpected(key_file_error(written.error()));
    }
    return key;
}

// Reads the key if it passes read_key's checks. If the key is missing it is created. If it is
// untrusted, it is unlinked and then created afresh. If it is unusable, the error is returned. An
// ENOENT from the unlink means the file is already gone, and creation proceeds.
std::expected<SecretKey, std::string> key_for_sealing() {
    auto folder = open_key_folder(/*create=*/true);
    if (!folder) return std::unexpected(folder.error());
    auto key = read_key(folder->get());
    if (key) return std::move(*key);
    // An existing file that is not a key is left alone: replacing it would make
    // every token sealed with it unreadable.
    if (key.error().fault == KeyFault::unusable) return std::unexpected(key.error().text);
    // A key others could read protects nothing: tokens sealed with it are lost
    // anyway (they read as none), so a fresh private key takes its place.
    if (key.error().fault == KeyFault::untrusted && ::unlinkat(folder->get(), kKeyFileName, 0) != 0 &&
        errno != ENOENT) {
        return std::unexpected(errno_text("cannot remove the untrusted key file"));
    }
    return create_key(folder->get());
}

// EVP_CIPHER_CTX_free runs on every return path of protect_token and unprotect_token, including
// early failures.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Views a string's chars as unsigned bytes for the OpenSSL calls without copying.
const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }
unsigned char* bytes_of(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

}  // namespace

// Only the 5-byte prefix is checked. Whether the rest of the content is well formed is decided by
// unprotect_token.
bool is_protected_content(std::string_view content) { return content.starts_with(kMarker); }

// The length check keeps token.size() plus the tag within int, since OpenSSL takes int lengths.
// Each call draws a fresh nonce, so the same token seals to different text. The marker goes in as
// associated data (null output), which ties the version byte to the tag. An empty token skips the
// data step and seals to 33 bytes.
std::expected<std::string, std::string> protect_token(std::string_view token) {
    if (token.size() > static_cast<std::size_t>(INT_MAX) - kTagSize) return std::unexpected("the token is too long");
    auto key = key_for_sealing();
    if (!key) return std::unexpected(key.error());

    std::string sealed(kMarker.size() + kNonceSize + token.size() + kTagSize, '\0');
    unsigned char* const nonce = bytes_of(sealed) + kMarker.size();
    unsigned char* const ciphertext = nonce + kNonceSize;
    unsigned char* const tag = ciphertext + token.size();
    std::memcpy(sealed.data(), kMarker.data(), kMarker.size());
    if (RAND_bytes(nonce, kNonceSize) != 1) return std::unexpected("no random bytes for the nonce");

    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    // SET_IVLEN has to come after the cipher is chosen and before the key and nonce are set. GCM's
    // final step writes no bytes, and GET_TAG then fills the last 16 bytes.
    const bool ok =
        context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key->data(), nonce) == 1 &&
        EVP_EncryptUpdate(context.get(), nullptr, &length, bytes_of(kMarker), static_cast<int>(kMarker.size())) == 1 &&
        (token.empty() || EVP_EncryptUpdate(context.get(), ciphertext, &length, bytes_of(token),
                                            static_cast<int>(token.size())) == 1) &&
        EVP_EncryptFinal_ex(context.get(), tag, &length) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) == 1;
    if (!ok) return std::unexpected("the token cannot be sealed");
    return sealed;
}

// Anything shorter than 33 bytes is refused. The folder is opened with create false, so unsealing
// never makes the folder or the key. A missing, untrusted or unusable key reads as no token.
std::optional<std::string> unprotect_token(std::string_view content) {
    if (!is_protected_content(content) || content.size() < kMarker.size() + kNonceSize + kTagSize) {
        return std::nullopt;
    }
    const auto folder = open_key_folder(/*create=*/false);
    if (!folder) return std::nullopt;
    const auto key = read_key(folder->get());
    if (!key) return std::nullopt;

    const unsigned char* const nonce = bytes_of(content) + kMarker.size();
    const unsigned char* const ciphertext = nonce + kNonceSize;
    const std::size_t ciphertext_size = content.size() - kMarker.size() - kNonceSize - kTagSize;
    // The ciphertext length must fit the int that EVP_DecryptUpdate takes.
    if (ciphertext_size > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    // The tag is copied out of the const content because the SET_TAG control call takes a
    // non-const pointer.
    std::array<unsigned char, kTagSize> tag{};
    std::memcpy(tag.data(), ciphertext + ciphertext_size, kTagSize);

    std::string token(ciphertext_size, '\0');
    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    const bool ok =
        context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key->data(), nonce) == 1 &&
        EVP_DecryptUpdate(context.get(), nullptr, &length, bytes_of(kMarker), static_cast<int>(kMarker.size())) == 1 &&
        (ciphertext_size == 0 || EVP_DecryptUpdate(context.get(), bytes_of(token), &length, ciphertext,
                                                   static_cast<int>(ciphertext_size)) == 1) &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1 &&
        EVP_DecryptFinal_ex(context.get(), bytes_of(token) + ciphertext_size, &length) == 1;
    // A wrong key or any changed byte, including the marker, fails the tag check in
    // EVP_DecryptFinal_ex. The partly decrypted bytes are wiped before returning none.
    if (!ok) {
        OPENSSL_cleanse(token.data(), token.size());
        return std::nullopt;
    }
    return token;
}

}  // namespace orvan::api
