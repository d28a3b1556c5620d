#include "app/models/onboarding/onboarding_state_error.h"
#include "app/stores/onboarding/onboarding_avatar_store.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class OnboardingAvatarStoreTest : public ::testing::Test
{
protected:
    TestEngine engine;
    Preferences preferences = opened(engine);
    OnboardingAvatarStore store{preferences, QStringLiteral("https://api.sorvane.example/api/v1")};

    static Preferences opened(TestEngine &engine)
    {
        Preferences preferences(engine.messenger());
        runTask(preferences.open());
        return preferences;
    }

    static OrderedJson draft(const char *nickname)
    {
        OrderedJson object = OrderedJson::object();
        object["nickname"] = nickname;
        return object;
    }
};

} // namespace

TEST_F(OnboardingAvatarStoreTest, TheKeyEncodesEnvironmentApiBaseAndAccount)
{
    EXPECT_EQ(store.key(QStringLiteral("42")),
              QStringLiteral("onboarding_avatar_v1_prod%7Chttps%3A%2F%2Fapi.sorvane.example%2F"
                             "api%2Fv1%7C42"));
    EXPECT_NE(store.key(QStringLiteral("42")), store.key(QStringLiteral("43")));
}

TEST_F(OnboardingAvatarStoreTest, WritesRunInOrderAndAFailedOneDoesNotStopTheNext)
{
    engine.preferences().failNextWrite();
    auto first = store.save(QStringLiteral("42"), draft("一"));
    auto second = store.save(QStringLiteral("42"), draft("二"));
    const auto error = thrownBy<OnboardingStateError>(std::move(first));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("无法保存头像草稿，请检查设备存储后重试"));
    runTask(std::move(second));
    const auto loaded = runTask(store.load(QStringLiteral("42")));
    ASSERT_TRUE(loaded);
    EXPECT_EQ((*loaded)["nickname"], "二");

    engine.preferences().failNextWrite();
    const auto removal = thrownBy<OnboardingStateError>(store.remove(QStringLiteral("42")));
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->message(), QStringLiteral("无法清理头像草稿"));
    runTask(store.remove(QStringLiteral("42")));
    EXPECT_EQ(runTask(store.load(QStringLiteral("42"))), std::nullopt);
}

TEST_F(OnboardingAvatarStoreTest, AStoredValueThatIsNoObjectFailsToLoad)
{
    // As written by an earlier run.
    engine.preferences().seed(store.key(QStringLiteral("42")), QStringLiteral("[1,2]"));
    OnboardingAvatarStore restarted(opened(engine),
                                    QStringLiteral("https://api.sorvane.example/api/v1"));
    EXPECT_THROW(runTask(restarted.load(QStringLiteral("42"))), std::exception);
}
