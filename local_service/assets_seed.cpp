// The assets of a freshly started local service: three providers (the
// on-premises one may take confidential content, the cloud ones may not),
// four plugins in different states, and the three devices the kernel's audit
// trail speaks of, the laptop being the primary.
#include "local_service/assets_state.hpp"

namespace orvan::local_service::assets {

namespace {

// Each provider takes its id from the state's sequence, so these ids follow this order. The
// on-premises entry alone takes confidential content, carries no key and waits 120000 ms instead
// of the 30000 ms default. The translation entry alone sets an endpoint of its own.
void seed_providers(AssetsState& state) {
    state.providers = {
        {.id = state.ids.next("mp"),
         .name = "Company gateway",
         .protocol = "openai",
         .base_url = "https://llm.example.com/v1",
         .model = "chat-large-2024-06",
         .api_key = "sk-seeded-4f1c9e27b8d3a605",
         .allow_confidential = false},
        {.id = state.ids.next("mp"),
         .name = "On-premises cluster",
         .protocol = "openai",
         .base_url = "http://10.20.0.8:8000/v1",
         .model = "local-70b-instruct",
         .timeout_ms = 120'000,
         .allow_confidential = true},
        {.id = state.ids.next("mp"),
         .name = "Translation service",
         .protocol = "http-json",
         .base_url = "https://translate.example.net/api",
         .model = "mt-zh-en-3",
         .api_key = "sk-seeded-93be0d4471ac2f58",
         .endpoint = "/v3/complete",
         .allow_confidential = false},
    };
}

// Plugin ids are fixed names, not drawn from the id sequence. The web clipper stays disabled by
// the field's default, and the photo backup is both unloaded and disabled, with no capabilities.
void seed_plugins(AssetsState& state) {
    state.plugins = {
        {.id = "calendar-sync",
         .name = "Calendar sync",
         .version = "1.4.2",
         .capabilities = {"calendar.read", "calendar.write"},
         .enabled = true},
        {.id = "mail-assistant",
         .name = "Mail assistant",
         .version = "0.9.0",
         .capabilities = {"mail.read", "mail.draft"},
         .enabled = true},
        {.id = "web-clipper", .name = "Web clipper", .version = "2.1.0", .capabilities = {"net.fetch"}},
        {.id = "photo-backup", .name = "Photo backup", .version = "1.0.3", .loaded = false},
    };
}

// Every time is `now` minus a span, so the seed reads the same whenever it starts. The laptop was
// seen half a minute ago with input twelve minutes ago, the phone three minutes and five hours
// ago, and the offline tablet two days and twenty-five hours ago.
void seed_devices(AssetsState& state, std::int64_t now) {
    state.devices = {
        {.id = "dev-laptop",
         .name = "Work laptop",
         .platform = "windows",
         .online = true,
         .last_input_from_me_at = now - 12 * kMinuteMs,
         .last_seen_at = now - kMinuteMs / 2},
        {.id = "dev-phone",
         .name = "Phone",
         .platform = "android",
         .online = true,
         .last_input_from_me_at = now - 5 * kHourMs,
         .last_seen_at = now - 3 * kMinuteMs},
        {.id = "dev-tablet",
         .name = "Tablet",
         .platform = "ios",
         .online = false,
         .last_input_from_me_at = now - 25 * kHourMs,
         .last_seen_at = now - 2 * kDayMs},
    };
    // Must equal one device's id exactly, because device_json compares it with each id to pick the
    // primary.
    state.primary = "dev-laptop";
}

}  // namespace

AssetsState seeded_assets(std::int64_t now_ms) {
    // Each seeding step overwrites its own member of this default-constructed state.
    AssetsState state;
    seed_providers(state);
    seed_plugins(state);
    seed_devices(state, now_ms);
    return state;
}

}  // namespace orvan::local_service::assets
