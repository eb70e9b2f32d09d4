// The local service read by the console's own API operations: every kernel
// operation's answer converts into the record its page reads, and holds what
// the page's success texts are made of.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "api/client/operations_kernel.hpp"
#include "api/client/operations_system.hpp"
#include "console_client.hpp"

namespace orvan::local_service {
namespace {

// Each test gets its own seeded service. In the second test the actions run in order and build on
// each other: the forget clears the entry appended just before it, and the sweep also counts the
// item created just before it.
class LocalServiceConsoleTest : public ConsoleClient {};

TEST_F(LocalServiceConsoleTest, ListsAndRecordsReadAsThePagesReadThem) {
    const auto status = run(api::kernel_status_get(token));
    ASSERT_TRUE(status) << status.error();
    // The pair is (backups, verified): six seeded backups, five of them verified, as the status
    // data's `backups` array [6,5] reads.
    EXPECT_EQ(status->version, "0.9.3");
    EXPECT_EQ(status->backups, (std::pair<std::size_t, std::size_t>{6, 5}));

    const auto audit = run(api::audit_list(token, {}));
    ASSERT_TRUE(audit) << audit.error();
    // All 42 seeded audit entries come back. The empty filter sets no limit small enough to cut
    // them.
    EXPECT_EQ(audit->size(), 42u);
    EXPECT_GT(audit->front().at_ms, 0);

    const auto inflight = run(api::inflight_list(token));
    ASSERT_TRUE(inflight) << inflight.error();
    EXPECT_EQ(inflight->size(), 4u);
    // Four seeded in-flight items, each with a next step the page can show.
    EXPECT_FALSE(inflight->front().next_step.empty());

    const auto consents = run(api::consent_list(token));
    ASSERT_TRUE(consents) << consents.error();
    ASSERT_EQ(consents->size(), 5u);
    // Consents arrive as records read by key rather than as fixed fields. The first seeded one is
    // c-0001 with subject "calendar".
    EXPECT_EQ(text_at(consents->front(), "id"), "c-0001");
    EXPECT_EQ(text_at(consents->front(), "subject"), "calendar");

    const auto breaches = run(api::breach_list(token));
    ASSERT_TRUE(breaches) << breaches.error();
    ASSERT_FALSE(breaches->empty());
    EXPECT_FALSE(text_at(breaches->front(), "violated").empty());
    EXPECT_FALSE(text_at(breaches->front(), "impact").empty());

    const auto backups = run(api::backup_list(token));
    ASSERT_TRUE(backups) << backups.error();
    EXPECT_EQ(backups->size(), 6u);
    EXPECT_GT(backups->front().bytes, 0u);

    const auto metrics = run(api::kernel_metrics_get(token));
    ASSERT_TRUE(metrics) << metrics.error();
    // Five saved metrics in the seed.
    EXPECT_EQ(metrics->saved.size(), 5u);
}

TEST_F(LocalServiceConsoleTest, ActionsAnswerWhatTheSuccessTextsShow) {
    const auto appended = run(api::audit_append(token, {.kind = "note", .subject = "from the console"}));
    ASSERT_TRUE(appended) << appended.error();
    // The seed holds 42 audit entries, so the next id is au-0043.
    EXPECT_EQ(*appended, "au-0043");

    const auto forgotten = run(api::audit_forget(token, {.subject = "from the console"}));
    ASSERT_TRUE(forgotten) << forgotten.error();
    // Only the entry appended just above has this subject, so exactly one is cleared.
    EXPECT_EQ(forgotten->cleared, 1u);

    const auto created = run(api::inflight_create(token, {.title = "Pay the rent", .deadline_ms = 1}));
    ASSERT_TRUE(created) << created.error();
    // A deadline of 1 ms lies far in the past, so the sweep below removes this item too. Four
    // seeded items, so the new id is if-0005.
    EXPECT_EQ(*created, "if-0005");

    const auto swept = run(api::inflight_sweep(token));
    ASSERT_TRUE(swept) << swept.error();
    // The 2 seeded past-deadline items plus the one just created are swept (3). Of 4 + 1 items, 2
    // remain.
    EXPECT_EQ(swept->status_line, "swept 3 timed-out transactions; 2 still in flight");

    const auto recorded =
        run(api::consent_create(token, {.subject = "mail", .expires_at = 0, .utterance = "ok", .formal = true}));
    ASSERT_TRUE(recorded) << recorded.error();
    // Five seeded consents, so the recorded one is c-0006. It is revoked right after, so the
    // revoke needs an id that exists.
    EXPECT_EQ(text_at(*recorded, "id"), "c-0006");
    const auto revoked = run(api::consent_revoke(token, "c-0006"));
    EXPECT_TRUE(revoked) << revoked.error();

    const auto gate = run(api::gate_check(token, {.description = "post the minutes", .outlet = "chat:team"}));
    ASSERT_TRUE(gate) << gate.error();
    // An outlet that leaves the machine is answered with "confirm", and the hint names that
    // outlet.
    EXPECT_EQ(gate->decision, "confirm");
    EXPECT_EQ(gate->hint, "it leaves through chat:team: ask the user first");

    // An empty reason is accepted; only the scope must not be empty.
    const auto halted = run(api::kernel_halt(token, {.scope = "kernel", .reason = ""}));
    EXPECT_TRUE(halted) << halted.error();
    const auto resumed = run(api::kernel_resume(token));
    EXPECT_TRUE(resumed) << resumed.error();

    const auto breach = run(api::breach_create(token, {.violated = "ask first", .impact = "one mail"}));
    EXPECT_TRUE(breach) << breach.error();

    const auto backup = run(api::backup_create(token));
    ASSERT_TRUE(backup) << backup.error();
    // Six seeded backups, so the new one is bk-0007.
    EXPECT_EQ(backup->id, "bk-0007");
    const auto verified = run(api::backup_verify(token, {.id = backup->id}));
    ASSERT_TRUE(verified) << verified.error();
    EXPECT_EQ(verified->id, "bk-0007");
    EXPECT_TRUE(verified->verified);
    // bk-0006 is the seeded backup that fails verification. The call still succeeds; only
    // `verified` is false.
    const auto damaged = run(api::backup_verify(token, {.id = "bk-0006"}));
    ASSERT_TRUE(damaged) << damaged.error();
    EXPECT_FALSE(damaged->verified);

    // The refusals reach the console as its service-code texts.
    const auto refused = run(api::backup_verify(token, {.id = "bk-9999"}));
    // A service code other than 0 reaches the console as "[code] message" in the error.
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "[404] no backup with id `bk-9999`");
}

}  // namespace
}  // namespace orvan::local_service
