// The local service's own settings and the console releases it offers: a
// service that serves its site itself, keeps a week of backups, and has
// shipped the console for Linux and Windows, the Linux build twice.
#include "local_service/domain_kit.hpp"
#include "local_service/system_state.hpp"

namespace orvan::local_service::system {

namespace {

// Keys come out in this order in settings_json, with the settable list after them. Each value's
// Json kind matches its type, as setting_value would produce it: text a string, boolean a bool,
// and the three numeric types whole numbers. Entries with settable false still appear in that
// record but are left out of its settable list.
std::vector<Setting> seeded_settings() {
    using enum SettingType;
    return {
        {.key = "public_origin", .type = text, .settable = true, .value = "https://www.orvan.example"},
        {.key = "allow_register", .type = boolean, .settable = true, .value = false},
        {.key = "rate_limit_per_min", .type = unsigned_32, .settable = true, .value = 120},
        {.key = "token_ttl_hours", .type = signed_64, .settable = true, .value = 72},
        {.key = "backup_keep", .type = size, .settable = true, .value = 7},
        {.key = "backup_verify_interval_ms", .type = signed_64, .settable = true, .value = kDayMs},
        // These two take effect only when the service starts.
        {.key = "serve_web", .type = boolean, .settable = false, .value = true},
        {.key = "log_json", .type = boolean, .settable = false, .value = false},
    };
}

std::vector<ReleaseRecord> seeded_releases(std::int64_t now) {
    // Each url appends a version directory and an archive name to this prefix, which therefore
    // ends with a slash.
    const std::string downloads = "https://orvan.example/downloads/console/";
    return {
        {.version = "0.9.3",
         .platform = "linux-x86_64",
         .url = downloads + "0.9.3/orvan-console-0.9.3-linux-x86_64.tar.gz",
         .size_bytes = 18'874'368,
         .sha256 = "3783ebb528c63218986175fe4f5c15da9442a94c81dca15efeb8fb229ab65882",
         .notes = "Halts carry their reason; the backups page verifies in one click.",
         .at_ms = now - 6 * kDayMs,
         .current = true},
        {.version = "0.9.3",
         .platform = "windows-x86_64",
         .url = downloads + "0.9.3/orvan-console-0.9.3-windows-x86_64.zip",
         .size_bytes = 23'592'960,
         .sha256 = "f4bcc79454870bbadc900fd900e2561ff4fcd4dd98f24d81a545163f23923d36",
         .notes = "First Windows build; same features as Linux.",
         .at_ms = now - 6 * kDayMs,
         .current = true},
        {.version = "0.9.2",
         .platform = "linux-x86_64",
         .url = downloads + "0.9.2/orvan-console-0.9.2-linux-x86_64.tar.gz",
         .size_bytes = 18'350'080,
         .sha256 = "84a470a0c043e4f63f8feaa21c743c7c57360bdd3fec76a281dc4034f022e718",
         .notes = "Fixes the sign-in after a token expired.",
         .at_ms = now - 41 * kDayMs,
         .current = false},
    };
}

}  // namespace

SystemState seeded_state(std::int64_t now_ms) {
    // Built fresh on each call; now_ms affects only the release times.
    return {.settings = seeded_settings(), .releases = seeded_releases(now_ms), .migrations = 14};
}

}  // namespace orvan::local_service::system
