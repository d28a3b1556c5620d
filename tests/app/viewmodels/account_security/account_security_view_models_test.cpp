// Who-can-see-my-posts and the address-book consent on scripted
// repositories: saves publish the service's answer, keep the previous value
// on failure, and publish nothing once the account changed.
#include "app/api/friend/contact_discovery_repository.h"
#include "app/api/mine/mine_repository_provider.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/account_state_registry.h"
#include "app/session/session_store.h"
#include "app/viewmodels/account_security/account_security_account_state.h"
#include "app/viewmodels/account_security/contact_discovery_view_model.h"
#include "app/viewmodels/account_security/post_visibility_view_model.h"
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
    QList<std::shared_ptr<SharedTaskSource<T>>> pending;

    QCoro::Task<T> next()
    {
        auto source = std::make_shared<SharedTaskSource<T>>();
        pending.append(source);
        return wait(source->task());
    }
    void answer(int index, T value) { pending.at(index)->setValue(std::move(value)); }
    void fail(int index, const QString &message)
    {
        pending.at(index)->setError(
            std::make_exception_ptr(ApiException::business(40000, message, 400, std::nullopt)));
    }
    void cancelAll()
    {
        for (const auto &source : pending)
            source->setError(std::make_exception_ptr(
                ApiException(ApiExceptionType::cancelled, QStringLiteral("test over"))));
    }

private:
    static QCoro::Task<T> wait(SharedTask<T> task) { co_return co_await task; }
};

class ScriptedPrivacy final : public MinePrivacyRepository
{
public:
    QCoro::Task<MinePrivacySettings> fetchSettings() override { return reads.next(); }
    QCoro::Task<MinePrivacySettings> updatePostVisibility(QString visibility) override
    {
        sent.append(visibility);
        return writes.next();
    }

    Calls<MinePrivacySettings> reads;
    Calls<MinePrivacySettings> writes;
    QStringList sent;
};

class ScriptedDiscovery final : public ContactDiscoveryRepository
{
public:
    QCoro::Task<ContactDiscoverySettings> fetch() override { return reads.next(); }
    QCoro::Task<ContactDiscoverySettings> save(bool discoverable) override
    {
        sent.append(discoverable);
        return writes.next();
    }

    Calls<ContactDiscoverySettings> reads;
    Calls<ContactDiscoverySettings> writes;
    QList<bool> sent;
};

MinePrivacySettings privacy(const char *visibility)
{
    return MinePrivacySettings{QString::fromLatin1(visibility)};
}

const Provider<Ref> signOutRefProvider([](Ref &ref) { return ref; });

class AccountSecurityViewModelsTest : public ::testing::Test
{
protected:
    AccountSecurityViewModelsTest()
    {
        container.emplace(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                AuthTokenSnapshot{QStringLiteral("a"), QStringLiteral("r"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")})),
            minePrivacyRepositoryProvider.overrideWithValue(
                std::shared_ptr<MinePrivacyRepository>(privacyRepository)),
            contactDiscoveryRepositoryProvider.overrideWithValue(
                std::shared_ptr<ContactDiscoveryRepository>(discoveryRepository)),
        });
        visibilityWatch = container->listen(postVisibilityViewModelProvider,
                                            [](const AsyncValue<PostVisibility> &) {});
        discoveryWatch = container->listen(contactDiscoveryViewModelProvider,
                                           [](const AsyncValue<ContactDiscoverySettings> &) {});
        drainEvents();
    }
    ~AccountSecurityViewModelsTest() override
    {
        privacyRepository->reads.cancelAll();
        privacyRepository->writes.cancelAll();
        discoveryRepository->reads.cancelAll();
        discoveryRepository->writes.cancelAll();
        drainEvents();
    }

    AsyncValue<PostVisibility> visibility()
    {
        return container->read(postVisibilityViewModelProvider);
    }
    PostVisibilityViewModel &visibilityModel()
    {
        return container->read(postVisibilityViewModelProvider.notifier());
    }
    AsyncValue<ContactDiscoverySettings> discovery()
    {
        return container->read(contactDiscoveryViewModelProvider);
    }
    ContactDiscoveryViewModel &discoveryModel()
    {
        return container->read(contactDiscoveryViewModelProvider.notifier());
    }
    void switchTo(const char *userId)
    {
        container->read(sessionStoreProvider.notifier())
            .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                        QString::fromLatin1(userId));
        drainEvents();
    }

    TestEngine engine;
    std::shared_ptr<ScriptedPrivacy> privacyRepository = std::make_shared<ScriptedPrivacy>();
    std::shared_ptr<ScriptedDiscovery> discoveryRepository = std::make_shared<ScriptedDiscovery>();
    std::optional<ProviderContainer> container;
    ProviderSubscription visibilityWatch;
    ProviderSubscription discoveryWatch;
};

TEST_F(AccountSecurityViewModelsTest, ASavedVisibilityIsTheOneTheServiceAnswers)
{
    ASSERT_EQ(privacyRepository->reads.pending.size(), 1);
    privacyRepository->reads.answer(0, privacy("friends"));
    drainEvents();
    ASSERT_EQ(visibility().value(), PostVisibility::friendsAndFollowers);

    TaskProbe<void> saving(visibilityModel().save(PostVisibility::onlyMe));
    drainEvents();
    EXPECT_EQ(privacyRepository->sent, QStringList{QStringLiteral("private")});
    EXPECT_TRUE(visibility().isLoading());
    EXPECT_EQ(visibility().value(), PostVisibility::friendsAndFollowers) << "kept while saving";
    // The service settled on something else: that is what shows.
    privacyRepository->writes.answer(0, privacy("public"));
    drainEvents();
    ASSERT_TRUE(saving.done());
    EXPECT_FALSE(saving.failed());
    EXPECT_FALSE(visibility().isLoading());
    EXPECT_EQ(visibility().value(), PostVisibility::everyone);

    TaskProbe<void> failing(visibilityModel().save(PostVisibility::onlyMe));
    drainEvents();
    privacyRepository->writes.fail(1, QStringLiteral("保存失败"));
    drainEvents();
    ASSERT_TRUE(failing.failed()) << "the caller learns of the failure";
    EXPECT_TRUE(visibility().hasError());
    EXPECT_EQ(visibility().value(), PostVisibility::everyone) << "the previous value stays";
}

TEST_F(AccountSecurityViewModelsTest, AnswersForTheAccountBeforeASwitchAreNotShown)
{
    privacyRepository->reads.answer(0, privacy("friends"));
    discoveryRepository->reads.answer(0, {true, true, 1});
    drainEvents();
    TaskProbe<void> visibilitySave(visibilityModel().save(PostVisibility::onlyMe));
    TaskProbe<void> discoverySave(discoveryModel().save(false));
    drainEvents();

    switchTo("43");
    ASSERT_EQ(privacyRepository->reads.pending.size(), 2) << "the new account loads its own";
    privacyRepository->writes.answer(0, privacy("private"));
    discoveryRepository->writes.answer(0, {false, true, 1});
    drainEvents();
    EXPECT_TRUE(visibilitySave.done());
    EXPECT_TRUE(discoverySave.done());
    EXPECT_TRUE(visibility().isLoading());
    EXPECT_EQ(visibility().valueOrNull(), nullptr) << "account 42's value never shows for 43";
    EXPECT_EQ(discovery().valueOrNull(), nullptr);

    privacyRepository->reads.answer(1, privacy("public"));
    drainEvents();
    EXPECT_EQ(visibility().value(), PostVisibility::everyone);
}

TEST_F(AccountSecurityViewModelsTest, TheConsentIsNotSavedWhileLoadingAndANewerNoticeStillLoads)
{
    TaskProbe<void> early(discoveryModel().save(true));
    drainEvents();
    EXPECT_TRUE(early.done());
    EXPECT_TRUE(discoveryRepository->sent.isEmpty()) << "ignored while loading";

    // A notice this client does not show yet loads as it is (it reads
    // "已关闭"), so the user can still take the consent back.
    discoveryRepository->reads.answer(0, {true, true, 2});
    drainEvents();
    ASSERT_TRUE(discovery().hasValue());
    EXPECT_FALSE(discovery().value().effective());

    TaskProbe<void> failing(discoveryModel().save(false));
    drainEvents();
    discoveryRepository->writes.fail(0, QStringLiteral("稍后再试"));
    drainEvents();
    EXPECT_TRUE(failing.failed());
    EXPECT_TRUE(discovery().hasError());
    EXPECT_TRUE(discovery().value().discoverable) << "the last value stays";
    EXPECT_EQ(discoveryRepository->sent, QList<bool>{false});
}

TEST_F(AccountSecurityViewModelsTest, SignOutDropsTheVisibility)
{
    privacyRepository->reads.answer(0, privacy("private"));
    drainEvents();
    ASSERT_EQ(visibility().value(), PostVisibility::onlyMe);
    AccountStateRegistry registry;
    registerAccountSecurityAccountState(registry);
    registry.invalidateAccountState(container->read(signOutRefProvider));
    drainEvents();
    EXPECT_EQ(privacyRepository->reads.pending.size(), 2) << "read again, not kept";
    EXPECT_TRUE(visibility().isLoading());
}

} // namespace
