// The creator's homepage holders on a scripted repository: a versioned save
// keeps the previous document visible while it runs and after it fails, and
// nothing of one account shows under the next.
#include "app/api/mine/mine_repository_provider.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/account_state_registry.h"
#include "app/session/session_store.h"
#include "app/viewmodels/creator_homepage_edit/creator_homepage_edit_account_state.h"
#include "app/viewmodels/creator_homepage_edit/creator_homepage_settings_view_model.h"
#include "app/viewmodels/creator_homepage_edit/creator_homepage_view_model.h"
#include "framework/async/shared_task.h"
#include "tests/support/event_drain.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Each call waits until the test answers it, newest last.
template <typename T> struct Calls
{
    // Entries are never removed, so an index names a call by its order since the fixture was
    // built, and the size counts the calls made so far, answered or not.
    QList<std::shared_ptr<SharedTaskSource<T>>> pending;

    // This is a plain function, so the source is already in the list when the caller gets its
    // task. The list shares ownership, which keeps the source alive for a later answer.
    QCoro::Task<T> next()
    {
        auto source = std::make_shared<SharedTaskSource<T>>();
        pending.append(source);
        return wait(source->task());
    }
    void answer(int index, T value) { pending.at(index)->setValue(std::move(value)); }
    void fail(int index, qint64 code)
    {
        // The caller picks only the code; the message and the 409 are the same for every scripted
        // failure.
        pending.at(index)->setError(std::make_exception_ptr(
            ApiException::business(code, QStringLiteral("失败"), 409, std::nullopt)));
    }
    // Answered sources are not skipped, so setError has to accept a source that is already
    // settled.
    void cancelAll()
    {
        for (const auto &source : pending)
            source->setError(std::make_exception_ptr(
                ApiException(ApiExceptionType::cancelled, QStringLiteral("test over"))));
    }

private:
    // The task is taken by value so that the coroutine frame owns it while suspended. A reference
    // would dangle, because the argument is a temporary that is gone once next() returns.
    static QCoro::Task<T> wait(SharedTask<T> task) { co_return co_await task; }
};

// Every override hands out a waiting call. The two saves also record their arguments first, so a
// test can check what was sent while the save is still open.
class ScriptedCreatorProfile final : public CreatorProfileRepository
{
public:
    QCoro::Task<CreatorHomepage> fetchCreatorHomepage() override { return homepageReads.next(); }
    QCoro::Task<CreatorHomepage> updateCreatorHomepage(qint64 version, QList<qint64> ids,
                                                       QString intro) override
    {
        homepageSaves.append({version, ids, intro});
        return homepageWrites.next();
    }
    QCoro::Task<CreatorHomepageSettings> fetchCreatorHomepageSettings() override
    {
        return settingsReads.next();
    }
    QCoro::Task<CreatorHomepageSettings>
    updateCreatorHomepageSettings(CreatorHomepageSettingsUpdate update) override
    {
        settingsSaves.append(update);
        return settingsWrites.next();
    }

    struct HomepageSave
    {
        qint64 version;
        QList<qint64> ids;
        QString intro;
    };
    Calls<CreatorHomepage> homepageReads;
    Calls<CreatorHomepage> homepageWrites;
    Calls<CreatorHomepageSettings> settingsReads;
    Calls<CreatorHomepageSettings> settingsWrites;
    QList<HomepageSave> homepageSaves;
    QList<CreatorHomepageSettingsUpdate> settingsSaves;
};

// Only the version and the intro are set, as these are what the tests compare; the other fields
// keep their defaults.
CreatorHomepage homepage(qint64 version, const char *intro)
{
    CreatorHomepage document;
    document.version = version;
    document.intro = QString::fromUtf8(intro);
    return document;
}

// The value is the Ref this provider was built with, which gives the sign-out test a Ref to hand
// to the registry.
const Provider<Ref> signOutRefProvider([](Ref &ref) { return ref; });

class CreatorHomepageHoldersTest : public ::testing::Test
{
protected:
    // The session starts as account 42. The two listeners do nothing with the values, but they set
    // both holders going, and the drain lets the first reads reach the repository. Each test can
    // therefore answer index 0 of both read lists at once.
    CreatorHomepageHoldersTest()
    {
        container.emplace(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                AuthTokenSnapshot{QStringLiteral("a"), QStringLiteral("r"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")})),
            creatorProfileRepositoryProvider.overrideWithValue(
                std::shared_ptr<CreatorProfileRepository>(repository)),
        });
        homepageWatch = container->listen(creatorHomepageViewModelProvider,
                                          [](const AsyncValue<CreatorHomepage> &) {});
        settingsWatch = container->listen(creatorHomepageSettingsViewModelProvider,
                                          [](const AsyncValue<CreatorHomepageSettings> &) {});
        drainEvents();
    }
    ~CreatorHomepageHoldersTest() override
    {
        // Every call still open is settled and the events are drained here, while the container
        // and the repository still exist. Otherwise suspended coroutines would outlive the objects
        // they work on.
        repository->homepageReads.cancelAll();
        repository->homepageWrites.cancelAll();
        repository->settingsReads.cancelAll();
        repository->settingsWrites.cancelAll();
        drainEvents();
    }

    // Each call reads the provider again, so an expectation sees the state of that moment and not
    // an earlier copy.
    AsyncValue<CreatorHomepage> shown()
    {
        return container->read(creatorHomepageViewModelProvider);
    }
    CreatorHomepageViewModel &holder()
    {
        return container->read(creatorHomepageViewModelProvider.notifier());
    }

    // The order of these members matters. The engine and the repository must exist before the
    // container takes them as overrides, and destruction in reverse ends the subscriptions before
    // the container goes.
    TestEngine engine;
    std::shared_ptr<ScriptedCreatorProfile> repository = std::make_shared<ScriptedCreatorProfile>();
    std::optional<ProviderContainer> container;
    ProviderSubscription homepageWatch;
    ProviderSubscription settingsWatch;
};

TEST_F(CreatorHomepageHoldersTest, ASaveKeepsThePreviousDocumentWhileItRunsAndAfterItFails)
{
    ASSERT_EQ(repository->homepageReads.pending.size(), 1);
    repository->homepageReads.answer(0, homepage(3, "旧简介"));
    drainEvents();

    // The probe holds the running task without blocking on it, so the test can look at the shown
    // state before the repository answers. Version 3 is the version just loaded.
    TaskProbe<CreatorHomepage> saving(holder().save(3, {7, 5}, QStringLiteral("新简介")));
    drainEvents();
    ASSERT_EQ(repository->homepageSaves.size(), 1);
    EXPECT_EQ(repository->homepageSaves[0].ids, (QList<qint64>{7, 5}));
    // Loading and a value hold at the same time: the state is marked as busy while it still
    // carries version 3 with the old intro.
    EXPECT_TRUE(shown().isLoading());
    EXPECT_EQ(shown().value().intro, QStringLiteral("旧简介")) << "kept while saving";

    repository->homepageWrites.answer(0, homepage(4, "新简介"));
    drainEvents();
    ASSERT_TRUE(saving.done());
    EXPECT_EQ(saving.value().version, 4) << "the caller gets the saved document";
    EXPECT_FALSE(shown().isLoading());
    EXPECT_EQ(shown().value().version, 4);

    TaskProbe<CreatorHomepage> failing(holder().save(4, {}, QString()));
    drainEvents();
    // Index 1 is the second save, since the answered first one keeps place 0.
    repository->homepageWrites.fail(1, 40904);
    drainEvents();
    ASSERT_TRUE(failing.failed()) << "the caller decides how to report it";
    // The failure goes two ways: the save's task throws it to the caller, and the shown state
    // carries it beside version 4, the last document that was saved.
    EXPECT_TRUE(shown().hasError());
    EXPECT_EQ(shown().value().version, 4) << "the previous document stays";
}

TEST_F(CreatorHomepageHoldersTest, ASaveEndingUnderAnotherAccountShowsNothing)
{
    repository->homepageReads.answer(0, homepage(3, "42 的简介"));
    drainEvents();
    TaskProbe<CreatorHomepage> saving(holder().save(3, {}, QStringLiteral("x")));
    drainEvents();

    // The account changes from 42 to 43 while the save made for 42 is still waiting. The drain
    // after it lets the holder react before the old answer comes in.
    container->read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                    QStringLiteral("43"));
    drainEvents();
    repository->homepageWrites.answer(0, homepage(4, "42 的新简介"));
    drainEvents();
    ASSERT_TRUE(saving.done());
    // The caller still gets version 4, because its task belongs to the call and not to the account
    // now shown.
    EXPECT_EQ(saving.value().version, 4);
    // No read is answered after the switch, so 43 can only be loading. A value here would have to
    // come from 42.
    EXPECT_TRUE(shown().isLoading());
    EXPECT_EQ(shown().valueOrNull(), nullptr) << "account 42's document never shows for 43";
}

TEST_F(CreatorHomepageHoldersTest, TheSettingsHolderSavesAndRefreshesItsOwnDocument)
{
    CreatorHomepageSettings loaded;
    loaded.version = 2;
    repository->settingsReads.answer(0, loaded);
    drainEvents();

    CreatorHomepageSettingsUpdate update;
    update.version = 2;
    update.coverCropRatio = QStringLiteral("1:1");
    auto &settingsHolder = container->read(creatorHomepageSettingsViewModelProvider.notifier());
    TaskProbe<CreatorHomepageSettings> saving(settingsHolder.save(update));
    drainEvents();
    // The whole update is compared, so a field lost or changed on the way to the repository would
    // show.
    EXPECT_EQ(repository->settingsSaves, QList<CreatorHomepageSettingsUpdate>{update});
    // The save is not answered yet, so version 2 is still shown; version 3 appears only after the
    // answer below.
    EXPECT_EQ(container->read(creatorHomepageSettingsViewModelProvider).value().version, 2);
    loaded.version = 3;
    repository->settingsWrites.answer(0, loaded);
    drainEvents();
    EXPECT_EQ(container->read(creatorHomepageSettingsViewModelProvider).value().version, 3);

    TaskProbe<void> refreshing(settingsHolder.refresh());
    drainEvents();
    // One read came from the first load and one from the refresh. The second stays unanswered, as
    // only its being sent matters here.
    ASSERT_EQ(repository->settingsReads.pending.size(), 2);
}

TEST_F(CreatorHomepageHoldersTest, TheSignOutStepsDropBothDocuments)
{
    repository->homepageReads.answer(0, homepage(3, "x"));
    // Both documents must be loaded first, so that each list holds exactly one read before the
    // sign-out step.
    repository->settingsReads.answer(0, CreatorHomepageSettings{});
    drainEvents();
    AccountStateRegistry registry;
    registerCreatorHomepageEditAccountState(registry);
    registry.invalidateAccountState(container->read(signOutRefProvider));
    drainEvents();
    // The listeners are still attached, so an invalidated holder loads again: one read from the
    // start and one after the drop make two. A holder missing from the registration would stay at
    // one.
    EXPECT_EQ(repository->homepageReads.pending.size(), 2);
    EXPECT_EQ(repository->settingsReads.pending.size(), 2);
}

} // namespace
