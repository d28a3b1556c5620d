// The per-account new-message sound switch: what a new account reads, how
// quick changes and account switches meet the saves, and a refused save.

#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/messages/message_sound_preference.h"
#include "framework/async/shared_task.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

inline const StateProvider<SessionIdentity> testIdentityProvider(SessionIdentity{
    1, QStringLiteral("42")});

// Stores in memory, writes held until the test lets them through; every
// call is noted as "read:<id>" or "write:<id>:<on|off>".
class HeldPersistence final : public MessageSoundPreferencePersistence
{
public:
    QStringList calls;
    QHash<QString, bool> stored;
    SharedTaskSource<> gate;

    QCoro::Task<std::optional<bool>> read(QString userId) override
    {
        calls.append(QStringLiteral("read:") + userId);
        co_return stored.contains(userId) ? std::optional<bool>(stored.value(userId))
                                          : std::nullopt;
    }
    QCoro::Task<> write(QString userId, bool enabled) override
    {
        calls.append(QStringLiteral("write:%1:%2")
                         .arg(userId, enabled ? QStringLiteral("on") : QStringLiteral("off")));
        co_await gate.task();
        stored.insert(userId, enabled);
    }
};

class MessageSoundPreferenceTest : public ::testing::Test
{
protected:
    // With `persistence` unset, the device's preferences keep the switch.
    ProviderContainer &container()
    {
        if (!m_container) {
            std::vector<Override> overrides{
                sessionIdentityProvider.overrideWith(
                    [](Ref &ref) { return ref.watch(testIdentityProvider); }),
            };
            if (persistence) {
                overrides.push_back(messageSoundPreferencePersistenceProvider.overrideWithValue(
                    std::shared_ptr<MessageSoundPreferencePersistence>(persistence)));
            } else {
                runTask(preferences.open());
                overrides.push_back(preferencesProvider.overrideWithValue(preferences));
            }
            m_container = std::make_unique<ProviderContainer>(std::move(overrides));
            m_held = m_container->listen(messageSoundPreferenceProvider,
                                         [](const AsyncValue<bool> &) {});
        }
        return *m_container;
    }
    bool load()
    {
        return runTask(container().read(messageSoundPreferenceProvider.future()).result());
    }
    AsyncValue<bool> shown() { return container().read(messageSoundPreferenceProvider); }
    MessageSoundPreferenceController &controller()
    {
        return container().read(messageSoundPreferenceProvider.notifier());
    }
    void signInAs(const QString &userId, qint64 generation)
    {
        container()
            .read(testIdentityProvider.notifier())
            .setState(SessionIdentity{generation, userId});
    }

    TestEngine engine;
    Preferences preferences{engine.messenger()};
    std::shared_ptr<HeldPersistence> persistence;

private:
    std::unique_ptr<ProviderContainer> m_container;
    ProviderSubscription m_held;
};

TEST_F(MessageSoundPreferenceTest, ANewAccountHearsMessagesAndNoTwoIdsShareAKey)
{
    // Ids that only differ in what an encoding could blur.
    engine.preferences().seed(QStringLiteral("orvat_message_sound_v1_a%2Fb%20c"), false);
    EXPECT_TRUE(load());

    struct Case
    {
        QString userId;
        bool enabled;
    };
    const Case cases[] = {
        {QStringLiteral("a/b c"), false},
        {QStringLiteral("a%2Fb%20c"), true},
        {QStringLiteral("a/b+c"), true},
        {QStringLiteral("a"), true},
    };
    qint64 generation = 1;
    for (const Case &c : cases) {
        signInAs(c.userId, ++generation);
        EXPECT_EQ(load(), c.enabled) << c.userId.toStdString();
    }

    signInAs(QStringLiteral("x/y z"), ++generation);
    ASSERT_TRUE(load());
    runTask(controller().setEnabled(false));
    EXPECT_EQ(engine.preferences().value(QStringLiteral("orvat_message_sound_v1_x%2Fy%20z")),
              QVariant(false));
}

TEST_F(MessageSoundPreferenceTest, TwoQuickOffsShowAtOnceAndWriteOnce)
{
    persistence = std::make_shared<HeldPersistence>();
    ASSERT_TRUE(load());
    const TaskProbe<void> first(controller().setEnabled(false));
    const TaskProbe<void> second(controller().setEnabled(false));
    EXPECT_TRUE(second.done());
    EXPECT_FALSE(first.done());
    EXPECT_TRUE(shown().hasValue());
    EXPECT_FALSE(shown().value());

    persistence->gate.setDone();
    drainEvents();
    ASSERT_TRUE(first.done());
    first.value();
    EXPECT_EQ(persistence->calls, (QStringList{"read:42", "write:42:off"}));
    EXPECT_FALSE(shown().isLoading());
    EXPECT_FALSE(shown().value());
}

TEST_F(MessageSoundPreferenceTest, SigningOutWhileSavingLeavesTheNextAccountUntouched)
{
    persistence = std::make_shared<HeldPersistence>();
    ASSERT_TRUE(load());
    const TaskProbe<void> saving(controller().setEnabled(false));

    signInAs(QStringLiteral("7"), 2);
    persistence->gate.setDone();
    drainEvents();
    ASSERT_TRUE(saving.done());
    EXPECT_TRUE(load());
    EXPECT_TRUE(shown().value());
    // The old account's write went to its own key; the new one only read.
    EXPECT_EQ(persistence->calls, (QStringList{"read:42", "write:42:off", "read:7"}));
    EXPECT_EQ(persistence->stored, (QHash<QString, bool>{{QStringLiteral("42"), false}}));
}

TEST_F(MessageSoundPreferenceTest, ARefusedWriteBringsTheSwitchBackAndTellsTheCaller)
{
    ASSERT_TRUE(load());
    engine.preferences().failNextWrite();
    try {
        runTask(controller().setEnabled(false));
        ADD_FAILURE() << "the refused write passed for saved";
    } catch (const MessageSoundPreferenceError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("新消息提示音设置保存失败"));
    }
    EXPECT_FALSE(shown().isLoading());
    EXPECT_TRUE(shown().value());
    EXPECT_FALSE(engine.preferences().contains(QStringLiteral("orvat_message_sound_v1_42")));

    // The next try goes through.
    runTask(controller().setEnabled(false));
    EXPECT_FALSE(shown().value());
}

} // namespace
