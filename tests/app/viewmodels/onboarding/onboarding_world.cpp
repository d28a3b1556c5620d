/*
 * Sets up the app's container, session and server replies that onboarding tests start from. The
 * constructor scripts the server, signs in account 42 and only then subscribes to the view model,
 * so that it is first built with an account present. The other methods reach the live draft
 * through the container and the stored one through the preferences, using the avatar store's own
 * key for the user.
 */
#include "onboarding_world.h"

#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/stores/onboarding/onboarding_avatar_store.h"
#include "tests/support/run_task.h"

namespace orvat::test {

using nlohmann::json;

const QString OnboardingWorld::uploadsPath = QStringLiteral("/api/v1/media/images");
const QString OnboardingWorld::onboardingPath = QStringLiteral("/api/v1/me/onboarding");

OnboardingWorld::OnboardingWorld()
{
    // The handler counts as it answers, so the first upload is "asset-1" and the second "asset-2".
    // It captures this, so the world must stay at one address.
    auth.server.on("POST", uploadsPath, [this](const RecordedRequest &) {
        ++uploads;
        const std::string id = "asset-" + std::to_string(uploads);
        return FakeReply::envelope(
            json{{"asset_id", id}, {"url", "https://cdn.example/avatars/" + id + ".jpg"}});
    });
    auth.server.on("PUT", onboardingPath, FakeReply::envelope(profileJson()));
    signIn(QStringLiteral("42"));
    // The subscription is held in a member so the provider stays in use, and its draft is kept,
    // between separate reads.
    m_keepAlive = container().listen(onboardingViewModelProvider, [](const auto &...) {});
}

OnboardingViewModel &OnboardingWorld::viewModel()
{
    return container().read(onboardingViewModelProvider.notifier());
}

const OnboardingDraft &OnboardingWorld::draft()
{
    return container().read(onboardingViewModelProvider);
}

void OnboardingWorld::signIn(const QString &userId)
{
    // Tokens are built from the id, so "42" gets "a-42" and "r-42" and a test can tell whose
    // session it sees.
    auth.store().setSession(QStringLiteral("a-") + userId, QStringLiteral("r-") + userId,
                            QStringLiteral("complete_profile"), userId);
    runTask(auth.users()->cacheLoginUser(
        OVUser::fromJson(json{{"id", userId.toStdString()}, {"status", "normal"}})));
}

std::optional<json> OnboardingWorld::storedDraft(const QString &userId)
{
    const QString key = container().read(onboardingAvatarStoreProvider)->key(userId);
    // Reads the engine's preferences directly, to show what was really written.
    const auto text = auth.engine.preferences().value(key);
    if (!text)
        return std::nullopt;
    return json::parse(text->toString().toStdString());
}

void OnboardingWorld::storeDraft(const QString &userId, const json &draft)
{
    // Through the app's own preferences, which read the store once at start.
    const QString key = container().read(onboardingAvatarStoreProvider)->key(userId);
    Preferences preferences = container().read(preferencesProvider);
    runTask(preferences.setString(key, QString::fromStdString(draft.dump())));
}

json OnboardingWorld::profileJson(const QString &userId)
{
    return json{{"id", userId.toStdString()},
                {"status", "normal"},
                {"profile",
                 {{"nickname", "新朋友"},
                  {"avatar_asset_id", "asset-1"},
                  {"avatar_url", "https://cdn.example/avatars/asset-1.jpg"},
                  {"version", 1}}},
                {"creator", json::object()}};
}

} // namespace orvat::test
