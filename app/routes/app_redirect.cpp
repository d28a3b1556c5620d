/*
 * Decides whether a navigation may stay, must go elsewhere or must wait for the companion status,
 * from the session, the intro version and the two pending stores. The rules run from top to bottom
 * and the first match wins, so their order is part of the behaviour. Share and companion targets
 * that cannot open yet are stored on the way through, and entryLocation reads them back once the
 * user is signed in with a complete profile.
 */
#include "app_redirect.h"

#include "app/constants/routes/app_routes.h"
#include "app/stores/companion/pending_companion_destination.h"
#include "app/stores/intro/intro_guide_store.h"
#include "app/stores/share/pending_share_link.h"

#include <QSet>

namespace orvat {

namespace {

const QString completeProfile = QStringLiteral("complete_profile");

bool needsProfile(const SessionState &session)
{
    return session.nextStep == completeProfile;
}

bool isLegalLocation(const QString &location)
{
    return location == AppRoutes::userPolicy || location == AppRoutes::privacyAgreement;
}

bool isShareLocation(const QString &location)
{
    return location.startsWith(QLatin1String("/s/"));
}

bool isPublicLocation(const QString &location)
{
    static const QSet<QString> publicLocations{
        AppRoutes::intro,
        AppRoutes::login,
        AppRoutes::registration,
        AppRoutes::findPassword,
        AppRoutes::providerPhoneBinding,
        AppRoutes::passwordSetup,
    };
    return publicLocations.contains(location);
}

bool isOnboardingLocation(const QString &location)
{
    return location.startsWith(AppRoutes::onboarding);
}

// The path parameters the route table reads as decimal integers.
bool hasMalformedNumericParameter(const RouteState &state)
{
    static const QSet<QString> numeric{
        QStringLiteral("post_id"),         QStringLiteral("creator_id"),
        QStringLiteral("user_id"),         QStringLiteral("activity_id"),
        QStringLiteral("announcement_id"), QStringLiteral("community_id"),
        QStringLiteral("case_id"),         QStringLiteral("report_id"),
        QStringLiteral("chat_group_id"),
    };
    // Keys outside the set, such as "share_token", are skipped, so text ids pass. One bad value is
    // enough: "abc" as "post_id" makes the whole location malformed.
    for (auto it = state.pathParameters.cbegin(); it != state.pathParameters.cend(); ++it) {
        if (numeric.contains(it.key()) && !parseDecimalInteger(it.value()))
            return true;
    }
    return false;
}

// Both remember and peek get their identity from here, so the trimmed user id has the same form
// when a location is kept and when it is asked for.
SessionIdentity identityOf(const SessionState &session)
{
    if (!session.userId)
        return {session.generation, std::nullopt};
    return {session.generation, session.userId->trimmed()};
}

// Where a signed-in user goes instead of a sign-in or onboarding page.
QString entryLocation(const AppRedirectWorld &world)
{
    // A kept share link wins over a kept companion location.
    if (world.pendingShare) {
        if (const auto token = world.pendingShare->token())
            return AppRoutes::shareDeepLinkPath(*token);
    }
    if (world.pendingCompanion) {
        if (const auto kept = world.pendingCompanion->peek(identityOf(world.session)))
            return *kept;
    }
    return AppRoutes::home;
}

} // namespace

bool isCompanionLocation(const QString &location)
{
    // The added slash keeps out a sibling path that merely begins with the same letters.
    return location == AppRoutes::companion ||
           location.startsWith(AppRoutes::companion + QLatin1Char('/'));
}

AppRedirectDecision decideAppRedirect(const RouteState &state, const AppRedirectWorld &world)
{
    const QString &location = state.path;
    const SessionState &session = world.session;
    const bool signedIn = session.isAuthenticated();
    const bool held = !signedIn || needsProfile(session);

    // Storing has to come before the returns below, because they send a held user away and the
    // target would be lost.
    if (isShareLocation(location) && held && world.pendingShare) {
        if (const auto token = state.pathParameter(QStringLiteral("share_token")))
            world.pendingShare->set(*token);
    }
    const bool companion = isCompanionLocation(location);
    if (companion && held && world.pendingCompanion)
        // Kept while signed out, it waits for whoever signs in; kept during
        // onboarding, it belongs to this session only.
        world.pendingCompanion->remember(state.uri, signedIn ? std::optional(identityOf(session))
                                                             : std::nullopt);
    if (companion && !held)
        return AppRedirectDecision::checkCompanion();
    // Tested before the session rules, so neither the intro guide nor an unfinished profile blocks
    // these pages.
    if (isLegalLocation(location))
        return AppRedirectDecision::stay();

    const bool open = isPublicLocation(location);
    if (!signedIn) {
        if (world.introVersion < IntroGuideStore::currentVersion)
            return location == AppRoutes::intro ? AppRedirectDecision::stay()
                                                : AppRedirectDecision::to(AppRoutes::intro);
        // The intro page is in the public set, so without this test the next one would let a user
        // who has finished it stay there.
        if (location == AppRoutes::intro)
            return AppRedirectDecision::to(AppRoutes::login);
        if (open || isShareLocation(location))
            return AppRedirectDecision::stay();
        return AppRedirectDecision::to(AppRoutes::login);
    }
    if (needsProfile(session))
        return isOnboardingLocation(location)
                   ? AppRedirectDecision::stay()
                   : AppRedirectDecision::to(AppRoutes::onboardingProfile);
    if (open || isOnboardingLocation(location))
        return AppRedirectDecision::to(entryLocation(world));
    // Reached only when signed in with a complete profile; other sessions have been answered
    // above.
    if (hasMalformedNumericParameter(state))
        return AppRedirectDecision::to(AppRoutes::home);
    return AppRedirectDecision::stay();
}

// Follows the same order as decideAppRedirect: intro or login, then onboarding, then the entry
// location.
QString firstAppLocation(const AppRedirectWorld &world)
{
    const SessionState &session = world.session;
    if (!session.isAuthenticated())
        return world.introVersion >= IntroGuideStore::currentVersion ? AppRoutes::login
                                                                     : AppRoutes::intro;
    if (needsProfile(session))
        return AppRoutes::onboardingProfile;
    return entryLocation(world);
}

} // namespace orvat
