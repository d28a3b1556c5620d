#pragma once

#include "app/viewmodels/onboarding/onboarding_view_model.h"
#include "tests/app/viewmodels/auth/auth_world.h"

#include <QStringList>

namespace orvat::test {

// An account in onboarding ("42", next step "complete_profile") against a
// loopback server that accepts avatar uploads and the completion; the view
// model is kept alive as the pages keep it.
class OnboardingWorld
{
public:
    OnboardingWorld();

    AuthWorld auth;
    int uploads = 0;

    ProviderContainer &container() { return auth.container(); }
    OnboardingViewModel &viewModel();
    const OnboardingDraft &draft();

    // Signs `userId` in as the current user (a new session generation).
    void signIn(const QString &userId);
    // The stored draft of `userId`, or nothing.
    std::optional<nlohmann::json> storedDraft(const QString &userId);
    void storeDraft(const QString &userId, const nlohmann::json &draft);

    static nlohmann::json profileJson(const QString &userId = QStringLiteral("42"));
    static const QString uploadsPath;
    static const QString onboardingPath;

private:
    ProviderSubscription m_keepAlive;
};

} // namespace orvat::test
