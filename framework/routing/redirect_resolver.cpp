/*
 * Follows redirects from a requested location until one stays or an error ends the chain. Each
 * pass matches the current text, asks the global redirect, then the matched levels' own from the
 * outermost inwards, and either finishes or starts over with the new target. The arguments are
 * taken by value, so they stay alive in the coroutine frame across suspensions.
 */
#include "redirect_resolver.h"

#include "framework/logging/exception_log_text.h"

namespace orvat {

namespace {
// Text that doesn't parse comes back unchanged, so it can still be compared with the locations
// visited.
QString normalised(const QString &location)
{
    const auto parsed = RouteLocation::parse(location);
    return parsed ? parsed->uri() : location;
}

// The global redirect also runs for a location without a match and sees this state; its error
// becomes the result only if nothing redirects.
RouteState unmatchedState(const QString &text, const std::optional<RouteLocation> &location,
                          const std::any &extra)
{
    RouteState state;
    state.uri = location ? location->uri() : text;
    state.path = location ? location->path() : text;
    if (location)
        state.query = location->query();
    state.extra = extra;
    state.error = RouteError{RouteError::Kind::NotFound, state.uri,
                             QStringLiteral("no route matches the location")};
    return state;
}

} // namespace

QCoro::Task<Resolution> resolveLocation(RedirectRules rules, QString location, std::any extra,
                                        std::function<bool()> stillWanted)
{
    Resolution result;
    result.extra = extra;
    QStringList visited;
    QString current = location;
    for (;;) {
        result.location = RouteLocation::parse(current);
        result.uri = result.location ? result.location->uri() : current;
        result.match = result.location ? rules.tree->match(*result.location) : std::nullopt;
        const RouteState state = result.match ? result.match->leafState(*result.location, extra)
                                              : unmatchedState(current, result.location, extra);
        visited << result.uri;

        std::optional<QString> next;
        std::exception_ptr failure;
        try {
            if (rules.global.isSet())
                next = co_await rules.global.run(state);
            if (!stillWanted())
                co_return result;
            if (result.match) {
                for (const MatchedLevel &level : result.match->levels) {
                    // An answer naming the current location counts as staying, so the next level
                    // is asked; a different one ends the walk, so an outer redirect beats an inner
                    // one.
                    if (next && normalised(*next) != result.uri)
                        break;
                    next.reset();
                    if (!level.node->redirect.isSet())
                        continue;
                    next = co_await level.node->redirect.run(state);
                    if (!stillWanted())
                        co_return result;
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            result.match.reset();
            result.error =
                RouteError{RouteError::Kind::RedirectFailed, result.uri,
                           QStringLiteral("redirect failed: ") + exceptionLogText(failure)};
            co_return result;
        }

        // Compared in normalised form: at "/mine", an answer of "/mine/" means stay and doesn't
        // count as a loop.
        if (!next || normalised(*next) == result.uri) {
            if (!result.match)
                result.error = state.error;
            co_return result;
        }
        const QString target = normalised(*next);
        // The current location was handled above, so a hit here is an earlier stop in the chain.
        if (visited.contains(target)) {
            result.match.reset();
            result.error = RouteError{RouteError::Kind::RedirectLoop, result.uri,
                                      QStringLiteral("redirect loop: ") +
                                          (visited << target).join(QStringLiteral(" -> "))};
            co_return result;
        }
        // visited holds the start as well as each target followed. With a limit of 5, the fifth
        // redirect is followed at size 5, and a sixth is refused at size 6.
        if (visited.size() > rules.limit) {
            result.match.reset();
            result.error = RouteError{RouteError::Kind::RedirectLimit, result.uri,
                                      QStringLiteral("more than %1 redirects: ").arg(rules.limit) +
                                          (visited << target).join(QStringLiteral(" -> "))};
            co_return result;
        }
        result.redirected = true;
        current = *next;
    }
}

} // namespace orvat
