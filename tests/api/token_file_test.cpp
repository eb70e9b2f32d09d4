// The token file against a real file system: sealed on disk, plain files
// still read, trimming, and every way sealed content can fail to open.
// Each test runs in a temporary working directory with a temporary
// XDG_CONFIG_HOME, so the user's own files are never touched.
#include "api/token/token_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "api/token/token_protection.hpp"
#include "support/scoped_environment.hpp"

namespace orvan::api {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. If the file cannot be opened, the stream fails at once and
// the result is an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates first, so earlier and longer content never survives. Binary mode keeps bytes such as
// 0xFF and \r\n unchanged.
void write_file(const fs::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// Returns the permission bits together with the set-user-id, set-group-id and sticky bits (mask
// 07777). It fails the test, naming the path, when `stat` fails. `stat` follows links.
unsigned mode_of(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Each test gets its own `mkdtemp` folder. Inside it, "work" becomes the working directory and
// holds the token file, and "config" is set as `XDG_CONFIG_HOME` and holds the key folder.
class TokenFileTest : public ::testing::Test {
protected:
    // The current directory is saved before it changes so that `TearDown` can return to it.
    // `mkdtemp` replaces the XXXXXX in place, which is why it gets the string's own buffer.
    void SetUp() override {
        saved_cwd_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "orvan-token-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        work_ = root_ / "work";
        config_ = root_ / "config";
        fs::create_directories(work_);
        fs::current_path(work_);
        use_config(config_);
    }

    // The working directory is restored before `root_` is deleted, because it lies inside `root_`.
    // The `error_code` overload keeps a failed cleanup from throwing.
    void TearDown() override {
        fs::current_path(saved_cwd_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // The overwrite flag 1 replaces any value already set, so tests can switch key folders partway
    // through.
    static void use_config(const fs::path& folder) { ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1); }

    // These paths mirror where the code under test is expected to put the token file and the key,
    // so the tests can inspect or tamper with them directly.
    fs::path token_path() const { return work_ / ".orvan_token"; }
    fs::path key_folder() const { return config_ / "orvan-console"; }
    fs::path key_path() const { return key_folder() / "token.key"; }

    fs::path root_;
    fs::path work_;
    fs::path config_;

private:
    orvan::testing::ScopedEnvironment saved_config_home_{"XDG_CONFIG_HOME"};
    orvan::testing::ScopedEnvironment saved_home_{"HOME"};
    fs::path saved_cwd_;
};

// The token path is taken from the current working directory at call time, so the `chdir` in
// `SetUp` places it in `work_`.
TEST_F(TokenFileTest, PathIsTheWorkingDirectoryAndTheFileName) {
    EXPECT_EQ(fs::path(token_file_path()), fs::current_path() / ".orvan_token");
}

// Once sealed, the file starts with byte 0xFF and passes `is_protected_content`, and neither the
// whole token nor a part of it appears in the bytes. The token file and the key must be 0600, the
// key folder 0700, and the key exactly 32 bytes.
TEST_F(TokenFileTest, SavedTokenIsSealedOnDiskAndLoadsBack) {
    const std::string token = "eyJhbGciOi.secret-token-value";
    save_token(token);

    const std::string on_disk = read_file(token_path());
    ASSERT_FALSE(on_disk.empty());
    EXPECT_EQ(static_cast<unsigned char>(on_disk[0]), 0xFF);
    EXPECT_TRUE(is_protected_content(on_disk));
    EXPECT_EQ(on_disk.find(token), std::string::npos);
    EXPECT_EQ(on_disk.find("secret"), std::string::npos);
    EXPECT_EQ(load_token(), token);

    EXPECT_EQ(mode_of(token_path()), 0600u);
    EXPECT_EQ(mode_of(key_folder()), 0700u);
    EXPECT_EQ(mode_of(key_path()), 0600u);
    EXPECT_EQ(fs::file_size(key_path()), 32u);

    // Only the token file is left in the working directory: no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator()), 1);
}

// Loading trims white space at both ends but keeps the inner space. Sealing the same text twice
// gives different bytes, so comparing files cannot show whether the token changed.
TEST_F(TokenFileTest, SavedTokenIsTrimmedWhenLoadedAndSealedEachTimeAfresh) {
    save_token("  令牌 with inner space\n");
    const std::string first = read_file(token_path());
    EXPECT_EQ(load_token(), "令牌 with inner space");

    save_token("  令牌 with inner space\n");
    EXPECT_NE(read_file(token_path()), first);  // a new nonce each time
    EXPECT_EQ(load_token(), "令牌 with inner space");
}

// A 5000-byte plain file must be replaced entirely. The sealed "short" is well under 100 bytes, so
// no tail of the old content may remain.
TEST_F(TokenFileTest, ANewSaveReplacesTheWholeContent) {
    write_file(token_path(), std::string(5000, 'x'));
    save_token("short");
    EXPECT_LT(fs::file_size(token_path()), 100u);
    EXPECT_EQ(load_token(), "short");
}

// Unsealed content is taken as the token after Unicode White_Space is trimmed from both ends.
// Content that is only white space, empty, or not valid UTF-8 gives none. The invalid cases are a
// stray byte, an overlong form, a surrogate and a cut-off sequence. A zero width space is not
// White_Space, so it stays.
TEST_F(TokenFileTest, PlainTokenFileIsReadAndTrimmed) {
    struct Case {
        const char* name;
        std::string content;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"spaces before, line feed after", "   abc.def\n", "abc.def"},
        {"crlf", "abc\r\n", "abc"},
        {"ideographic spaces", "\u3000abc\u3000\u3000", "abc"},
        {"every other White_Space member",
         "\t\v\f\u0085\u00a0\u1680\u2000\u2005\u200a\u2028\u2029\u202f\u205f abc \u3000\u2001\u00a0\u0085\r",
         "abc"},
        {"inner white space stays", " a \u3000 b ", "a \u3000 b"},
        {"non-ASCII token", "\n令牌\n", "令牌"},
        {"zero width space is not White_Space", "\u200babc", "\u200babc"},
        {"only white space", "  \n\u3000 \t\u3000\n", std::nullopt},
        {"empty file", "", std::nullopt},
        {"not UTF-8", "abc\xff\xfe", std::nullopt},
        {"overlong encoding", "\xc0\xaf" "abc", std::nullopt},
        {"surrogate", "\xed\xa0\x80", std::nullopt},
        {"cut-off sequence", "abc\xe4\xb8", std::nullopt},
    };
    // Every case rewrites the same path, and `write_file` truncates, so no case sees another's
    // bytes.
    for (const auto& c : cases) {
        write_file(token_path(), c.content);
        EXPECT_EQ(load_token(), c.expected) << c.name;
    }
}

// A plain file is accepted on load, and the next save replaces it with sealed content.
TEST_F(TokenFileTest, PlainTokenFileIsSealedAfterTheNextSignIn) {
    write_file(token_path(), "plain-token\n");
    EXPECT_EQ(load_token(), "plain-token");
    save_token("plain-token");
    EXPECT_TRUE(is_protected_content(read_file(token_path())));
    EXPECT_EQ(load_token(), "plain-token");
}

// A missing token file gives none rather than an error.
TEST_F(TokenFileTest, MissingFileGivesNone) { EXPECT_EQ(load_token(), std::nullopt); }

// Only a regular file of at most 64 KB is read; nothing else is followed,
// waited on or read to its end.
TEST_F(TokenFileTest, AnythingButASmallRegularFileGivesNone) {
    const fs::path foreign = root_ / "foreign-secret";
    write_file(foreign, "someone-elses-secret\n");
    const fs::path plain_elsewhere = root_ / "token-elsewhere";
    write_file(plain_elsewhere, "plain-token");
    // 1 + 65534 + 1 bytes make exactly 65536. The expected token is the first 65535 bytes, with
    // the trailing line feed trimmed away.
    const std::string at_limit = "t" + std::string(64 * 1024 - 2, 'k') + "\n";

    struct Case {
        const char* name;
        std::function<void()> make;
        std::optional<std::string> expected;
    };
    // A link is refused even when it points to a valid plain token. The size limit also applies to
    // sealed content: sealing 65536 's' bytes makes a file over the limit, so that saved token
    // cannot be loaded back.
    const Case cases[] = {
        {"link to a foreign file", [&] { fs::create_symlink(foreign, token_path()); }, std::nullopt},
        {"link to a token file", [&] { fs::create_symlink(plain_elsewhere, token_path()); }, std::nullopt},
        {"dangling link", [&] { fs::create_symlink(root_ / "nothing", token_path()); }, std::nullopt},
        {"FIFO nobody writes to", [&] { ASSERT_EQ(::mkfifo(token_path().c_str(), 0600), 0); }, std::nullopt},
        {"folder", [&] { fs::create_directory(token_path()); }, std::nullopt},
        {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", token_path()); }, std::nullopt},
        {"64 KB exactly", [&] { write_file(token_path(), at_limit); }, at_limit.substr(0, at_limit.size() - 1)},
        {"one byte more than 64 KB", [&] { write_file(token_path(), at_limit + "x"); }, std::nullopt},
        {"sealed token of more than 64 KB",
         [&] {
             save_token(std::string(64 * 1024, 's'));
             ASSERT_GT(fs::file_size(token_path()), 64u * 1024);
         },
         std::nullopt},
    };
    // `remove_all` clears whatever the previous case made, including a folder or a FIFO, so each
    // `make()` starts with no entry at the path. `SCOPED_TRACE` labels failures, including
    // assertions inside `make()`.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(token_path());
        c.make();
        EXPECT_EQ(load_token(), c.expected);
    }
    // Checks that none of the attempts wrote through a link into the foreign file.
    EXPECT_EQ(read_file(foreign), "someone-elses-secret\n");
}

// Saving replaces a link at the token path with a regular file instead of writing through it.
// Clearing removes the link itself and leaves the target as it was.
TEST_F(TokenFileTest, SavingAndClearingLeaveALinksTargetAlone) {
    const fs::path foreign = root_ / "foreign-file";
    write_file(foreign, "not yours");
    fs::create_symlink(foreign, token_path());

    save_token("mine");
    EXPECT_FALSE(fs::is_symlink(token_path()));
    EXPECT_EQ(load_token(), "mine");
    EXPECT_EQ(read_file(foreign), "not yours");

    fs::remove(token_path());
    fs::create_symlink(foreign, token_path());
    clear_token();
    // `symlink_status` looks at the path entry itself. Plain `exists` would follow the link and
    // find the foreign file.
    EXPECT_FALSE(fs::exists(fs::symlink_status(token_path())));
    EXPECT_EQ(read_file(foreign), "not yours");
}

// The sealed content must be over 40 bytes so that positions 4, 6, 20 and the last byte are
// distinct bytes inside it. The final check loads the unaltered content again, which shows that
// each failure came from the change and not from the key.
TEST_F(TokenFileTest, AlteredOrCutSealedContentGivesNone) {
    save_token("token-to-tamper");
    const std::string sealed = read_file(token_path());
    ASSERT_GT(sealed.size(), 40u);

    // One flipped bit in the marker's version, the nonce, the ciphertext and the tag.
    for (const std::size_t position : {std::size_t{4}, std::size_t{6}, std::size_t{20}, sealed.size() - 1}) {
        std::string altered = sealed;
        altered[position] = static_cast<char>(altered[position] ^ 0x01);
        write_file(token_path(), altered);
        EXPECT_EQ(load_token(), std::nullopt) << "byte " << position;
    }
    // Cuts to 1, 5 and 32 bytes, and to one byte short, must each give none.
    for (const std::size_t length : {std::size_t{1}, std::size_t{5}, std::size_t{32}, sealed.size() - 1}) {
        write_file(token_path(), sealed.substr(0, length));
        EXPECT_EQ(load_token(), std::nullopt) << "cut to " << length;
    }
    write_file(token_path(), sealed + "x");
    EXPECT_EQ(load_token(), std::nullopt) << "extra byte";

    write_file(token_path(), sealed);
    EXPECT_EQ(load_token(), "token-to-tamper");
}

// The key belongs to the config folder in use. Under another `XDG_CONFIG_HOME` there is no key, so
// loading gives none, and a save there creates a second key. Back in `config_`, content sealed by
// the second key fails to load, while content sealed by the first key works.
TEST_F(TokenFileTest, ContentSealedWithAnotherKeyGivesNone) {
    save_token("first-user-token");
    use_config(root_ / "other-config");
    EXPECT_EQ(load_token(), std::nullopt);  // no key there at all

    save_token("second");  // makes a second key
    const std::string sealed_by_second = read_file(token_path());
    use_config(config_);
    EXPECT_EQ(load_token(), std::nullopt);

    save_token("first-user-token");
    EXPECT_EQ(load_token(), "first-user-token");
    write_file(token_path(), sealed_by_second);
    EXPECT_EQ(load_token(), std::nullopt);
}

// When the key file exists but is not a usable key, saving writes no token file at all and leaves
// the key file untouched. Content sealed before the key was replaced can no longer be opened.
TEST_F(TokenFileTest, KeyFileThatIsNoKeyIsLeftAloneAndNothingIsSaved) {
    save_token("before");
    const std::string sealed = read_file(token_path());
    write_file(key_path(), "not a key");
    fs::remove(token_path());

    save_token("after");
    EXPECT_FALSE(fs::exists(token_path()));  // never the token in the clear
    EXPECT_EQ(read_file(key_path()), "not a key");

    write_file(token_path(), sealed);
    EXPECT_EQ(load_token(), std::nullopt);
}

// A key that others may read or change guards nothing: what it sealed reads
// as none, and the next sign-in seals with a fresh private key.
TEST_F(TokenFileTest, KeyOpenToOthersIsNotTrustedAndReplaced) {
    // When `needs_root` is set, the case runs only as effective uid 0, because only root can give
    // a file to another owner.
    struct Case {
        const char* name;
        std::function<void()> expose;
        bool needs_root = false;
    };
    // Any mode other than 0600 counts as exposed: bits for the group or others, an execute bit, a
    // missing write bit (0400), or a set-group-id bit.
    const Case cases[] = {
        {"readable by all", [&] { fs::permissions(key_path(), fs::perms(0644)); }},
        {"readable by the group", [&] { fs::permissions(key_path(), fs::perms(0640)); }},
        {"writable by others", [&] { fs::permissions(key_path(), fs::perms(0602)); }},
        {"executable", [&] { fs::permissions(key_path(), fs::perms(0700)); }},
        {"read-only", [&] { fs::permissions(key_path(), fs::perms(0400)); }},
        {"set-group-id", [&] { ASSERT_EQ(::chmod(key_path().c_str(), 02600), 0); }},
        // Only root can give a file away.
        {"another user's", [&] { ASSERT_EQ(::chown(key_path().c_str(), 65534, 65534), 0); }, true},
    };
    for (const auto& c : cases) {
        if (c.needs_root && ::geteuid() != 0) continue;
        SCOPED_TRACE(c.name);
        // Each case starts from a valid key made by a save, then exposes it, and loading must
        // refuse the key. The next save must write a fresh 32-byte key with mode 0600, owned by
        // the current user, and leave only one entry in the key folder.
        save_token("old-token");
        const std::string old_key = read_file(key_path());
        c.expose();
        EXPECT_EQ(load_token(), std::nullopt);

        save_token("new-token");
        struct stat status {};
        ASSERT_EQ(::stat(key_path().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        EXPECT_EQ(status.st_uid, ::geteuid());
        EXPECT_NE(read_file(key_path()), old_key);
        EXPECT_EQ(fs::file_size(key_path()), 32u);
        EXPECT_EQ(load_token(), "new-token");
        EXPECT_EQ(std::distance(fs::directory_iterator(key_folder()), fs::directory_iterator()), 1);
    }
}

// A save tightens files that already exist: the token file goes from 0644 to 0600, and the key
// folder from 0755 to 0700.
TEST_F(TokenFileTest, ExistingFilesAreMadePrivate) {
    write_file(token_path(), "old");
    fs::permissions(token_path(), fs::perms(0644));
    fs::create_directories(key_folder());
    fs::permissions(key_folder(), fs::perms(0755));

    save_token("new");
    EXPECT_EQ(mode_of(token_path()), 0600u);
    EXPECT_EQ(mode_of(key_folder()), 0700u);
    EXPECT_EQ(load_token(), "new");
}

// With `XDG_CONFIG_HOME` empty, the key goes under $HOME/.config, and a .config folder created
// there is made 0700 as well. Unsetting the variable leads to the same key, so loading still works
// and nothing appears under `config_`.
TEST_F(TokenFileTest, KeyLivesUnderHomeConfigWhenXdgConfigHomeIsUnsetOrEmpty) {
    const fs::path home = root_ / "home";
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);

    ::setenv("XDG_CONFIG_HOME", "", 1);
    save_token("home-token");
    EXPECT_TRUE(fs::exists(home / ".config" / "orvan-console" / "token.key"));
    EXPECT_EQ(mode_of(home / ".config"), 0700u);  // made by us, so private too
    EXPECT_EQ(load_token(), "home-token");

    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(load_token(), "home-token");
    EXPECT_FALSE(fs::exists(key_path()));

    // A relative XDG_CONFIG_HOME is ignored, not taken from the working directory.
    ::setenv("XDG_CONFIG_HOME", "relative-config", 1);
    EXPECT_EQ(load_token(), "home-token");
    save_token("still-home");
    EXPECT_EQ(load_token(), "still-home");
    EXPECT_FALSE(fs::exists(work_ / "relative-config"));
}

// Clearing removes only the token file. A second clear with no file present is harmless, and the
// key is kept.
TEST_F(TokenFileTest, ClearTokenDeletesTheFileAndIgnoresAMissingOne) {
    save_token("t");
    ASSERT_TRUE(fs::exists(token_path()));
    clear_token();
    EXPECT_FALSE(fs::exists(token_path()));
    EXPECT_EQ(load_token(), std::nullopt);

    clear_token();  // no file: nothing happens
    EXPECT_FALSE(fs::exists(token_path()));
    EXPECT_TRUE(fs::exists(key_path()));  // the key stays for the next sign-in
}

// An empty token is still sealed on disk, but it loads as none, the same result as an empty plain
// file.
TEST_F(TokenFileTest, EmptyTokenSavesAndLoadsAsNone) {
    save_token("");
    EXPECT_TRUE(is_protected_content(read_file(token_path())));
    EXPECT_EQ(load_token(), std::nullopt);
}

// An empty string and a lone 0xFF byte are both rejected by `is_protected_content`, so recognising
// sealed content needs more than the first byte. `unprotect_token` gives none for plain text.
TEST(TokenProtection, SealedContentIsNeverPlainText) {
    EXPECT_FALSE(is_protected_content("plain"));
    EXPECT_FALSE(is_protected_content(""));
    EXPECT_FALSE(is_protected_content("\xff"));
    EXPECT_EQ(unprotect_token("plain"), std::nullopt);
}

}  // namespace
}  // namespace orvan::api
