#pragma once

#include "app/session/session_state.h"
#include "framework/routing/route_state.h"

#include <QString>
#include <optional>

namespace orvat {

class PendingCompanionDestination;
class PendingShareLink;

// What the app's global redirect decides for one navigation, before the
// companion check (which needs a fresh companion status and so waits).
struct AppRedirectDecision
{
    enum class Kind {
        Stay,           // no redirect
        Redirect,       // to `location`
        CheckCompanion, // a companion location of a signed-in user: ask the status
    };

    Kind kind = Kind::Stay;
    QString location;

    static AppRedirectDecision stay() { return {}; }
    static AppRedirectDecision to(QString location)
    {
        return {Kind::Redirect, std::move(location)};
    }
    static AppRedirectDecision checkCompanion() { return {Kind::CheckCompanion, {}}; }
    friend bool operator==(const AppRedirectDecision &, const AppRedirectDecision &) = default;
};

// What the redirect reads and keeps across navigations.
struct AppRedirectWorld
{
    SessionState session;
    int introVersion = 0;
    PendingShareLink *pendingShare = nullptr;
    PendingCompanionDestination *pendingCompanion = nullptr;
};

// The rules every navigation passes: the legal pages are open to everyone;
// signed out, the intro guide until it was completed, then the sign-in pages
// (share links are kept for later); a profile to complete keeps the user in
// onboarding (companion and share links are kept for later); signed in, the
// sign-in and onboarding pages lead on to the kept share link, the kept
// companion location or "/home". A location whose numeric id is not a
// decimal integer goes to "/home".
AppRedirectDecision decideAppRedirect(const RouteState &state, const AppRedirectWorld &world);

// Where a new router starts for the session.
QString firstAppLocation(const AppRedirectWorld &world);

// Whether `location` (a path without query) belongs to the companion area.
bool isCompanionLocation(const QString &location);

} // namespace orvat
