// The creator settings holder over a loopback service: the interest change's
// idempotency key across a failed and a repeated submission, the in-flight
// submission a second call joins, the session check, and the save that keeps
// the previous value on failure.
#include "app/viewmodels/creator_settings/creator_settings_view_model.h"
#include "tests/app/viewmodels/notification_settings/notification_settings_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kSettings = QStringLiteral("/api/v1/me/creator-settings");
const QString kChanges = QStringLiteral("/api/v1/me/creator-interest-change-requests");

// Two versions are kept apart on purpose in the data: 4 for the whole settings document and 3 for
// the interests alone. A save sends the first as If-Match and an interest change sends the second.
json settingsJson(qint64 version = 4, json pending = nullptr)
{
    return {{"direct_message_policy", "everyone"},
            {"auto_reply_enabled", false},
            {"certification_name", "旅行博主"},
            {"main_interests",
             json::array({{{"id", "101"}, {"name", "旅行"}}, {{"id", "201"}, {"name", "摄影"}}})},
            {"pending_interest_change", std::move(pending)},
            {"creator_interest_version", 3},
            {"version", version}};
}

class CreatorSettingsTest : public ::testing::Test
{
protected:
    NotificationSettingsWorld world;
    // The subscription lasts for the whole test. It is declared after the world, so it ends before
    // the container does.
    ProviderSubscription keep;

    void SetUp() override
    {
        world.server.on("GET", kSettings, FakeReply::envelope(settingsJson()));
        keep = world.container->listen(creatorSettingsViewModelProvider,
                                       [](const AsyncValue<CreatorSettings> &) {});
        // The tests read the value directly, so none may start before the first load has arrived.
        ASSERT_TRUE(waitUntil([&] { return value() != nullptr; }, 5000));
    }
    const CreatorSettings *value()
    {
        return world.container->read(creatorSettingsViewModelProvider).valueOrNull();
    }
    CreatorSettingsViewModel &holder()
    {
        return world.container->read(creatorSettingsViewModelProvider.notifier());
    }
    SessionIdentity identity() { return world.container->read(sessionIdentityProvider); }
    // The base ids and version 3 repeat what settingsJson() serves. Only the requested ids vary
    // between calls, so they alone decide whether two submissions count as the same attempt.
    QCoro::Task<> submit(QStringList requested)
    {
        return holder().submitInterestChange({QStringLiteral("101"), QStringLiteral("201")}, 3,
                                             identity(), std::move(requested));
    }
};

TEST_F(CreatorSettingsTest, ARetryAfterAFailureSendsTheSameKeyAndASuccessForgetsIt)
{
    const json change = {{"status", "pending"},
                         {"interests", json::array({{{"id", "303"}, {"name", "美食"}}})}};
    world.server.enqueue("POST", kChanges, FakeReply::raw(502));
    EXPECT_ANY_THROW(runTask(submit({QStringLiteral("303")})));
    ASSERT_NE(value(), nullptr) << "a failure keeps the value as data";
    // A failed submission is thrown to the caller only. The shown state does not turn into an
    // error, unlike after a failed save().
    EXPECT_FALSE(world.container->read(creatorSettingsViewModelProvider).hasError());

    world.server.enqueue("POST", kChanges, FakeReply::envelope(change));
    runTask(submit({QStringLiteral("303")}));
    ASSERT_TRUE(value()->pendingInterestChange.has_value());
    EXPECT_EQ(value()->pendingInterestChange->status, QStringLiteral("pending"));
    // With the key gone, the third submission below gets a new one although its ids are the same.
    EXPECT_FALSE(holder().storedAttemptKey().has_value());

    world.server.enqueue("POST", kChanges, FakeReply::envelope(change));
    runTask(submit({QStringLiteral("303")}));
    const QList<RecordedRequest> sent = world.server.requestsTo("POST", kChanges);
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
    EXPECT_NE(sent[1].header("idempotency-key"), sent[2].header("idempotency-key"));
    // This is the version of the interests, 3, and not the document's version, 4.
    EXPECT_EQ(sent[0].header("if-match"), QByteArray("\"3\""));
    EXPECT_EQ(sent[0].jsonBody()["interest_ids"], json::array({"303"}));
    EXPECT_EQ(sent[0].jsonBody()["base_interest_ids"], json::array({"101", "201"}));
}

TEST_F(CreatorSettingsTest, OtherInputsMakeANewKeyAndASecondCallJoinsTheFirst)
{
    world.server.enqueue("POST", kChanges, FakeReply::raw(502));
    EXPECT_ANY_THROW(runTask(submit({QStringLiteral("303")})));
    // The failed attempt leaves its key stored, ready for a retry with the same inputs.
    const std::optional<QString> first = holder().storedAttemptKey();
    ASSERT_TRUE(first.has_value());

    world.server.enqueue("POST", kChanges, FakeReply::held());
    // The first call asks for 304, which differs from the failed 303 and so replaces the stored
    // key. The second asks for 305 while the first is open, and it joins that submission in spite
    // of its other ids.
    TaskProbe<void> a(submit({QStringLiteral("304")}));
    TaskProbe<void> b(submit({QStringLiteral("305")}));
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }, 5000));
    EXPECT_NE(holder().storedAttemptKey(), first) << "another request, another key";
    EXPECT_TRUE(world.container->read(creatorSettingsViewModelProvider).isLoading());
    // One released reply must end both tasks, as they wait on the same request.
    world.server.release(FakeReply::envelope({{"status", "pending"}}));
    ASSERT_TRUE(waitUntil([&] { return a.done() && b.done(); }, 5000));
    // The two requests are the failed one for 303 and the held one for 304.
    EXPECT_EQ(world.server.count("POST", kChanges), 2) << "the second call sent nothing";
}

TEST_F(CreatorSettingsTest, AnotherSessionIsRefusedBeforeAnythingIsSent)
{
    SessionIdentity old = identity();
    // Only the generation is changed, so a session that matches in everything else is still
    // refused.
    old.generation += 7;
    EXPECT_THROW(runTask(holder().submitInterestChange({}, 3, old, {QStringLiteral("1")})),
                 CreatorSettingsSessionChangedException);
    EXPECT_EQ(world.server.count("POST", kChanges), 0);
}

TEST_F(CreatorSettingsTest, AFailedSaveKeepsThePreviousValueBesideTheError)
{
    world.server.enqueue("PUT", kSettings,
                         FakeReply::envelope(nullptr, 40904, QStringLiteral("版本冲突"), 409));
    // This is a copy, so editing it does not touch the shown value.
    CreatorSettings next = *value();
    next.directMessagePolicy = QStringLiteral("closed");
    EXPECT_ANY_THROW(runTask(holder().save(next)));
    const AsyncValue<CreatorSettings> &state =
        world.container->read(creatorSettingsViewModelProvider);
    EXPECT_TRUE(state.hasError());
    ASSERT_NE(state.valueOrNull(), nullptr);
    // The new policy never replaces the old one before the service accepts it, so after the
    // conflict the value is still the loaded one.
    EXPECT_EQ(state.valueOrNull()->directMessagePolicy, QStringLiteral("everyone"));
    EXPECT_EQ(world.server.requestsTo("PUT", kSettings).first().header("if-match"),
              QByteArray("\"4\""));
}

} // namespace
