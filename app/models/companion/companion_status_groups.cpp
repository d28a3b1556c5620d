/*
 * Builds each status group once, on first use, and hands out a reference to that shared set, so
 * callers test membership without copying. The step lookup reads the candidate and service sets,
 * so a status added to either one also changes the step strip.
 */
#include "companion_status_groups.h"

namespace orvat {

const QSet<QString> &CompanionStatusGroups::preService()
{
    static const QSet<QString> group = {QStringLiteral("MATCHING"),
                                        QStringLiteral("CANDIDATE_HELD"),
                                        QStringLiteral("AWAITING_PAYMENT")};
    return group;
}

const QSet<QString> &CompanionStatusGroups::candidate()
{
    static const QSet<QString> group = {QStringLiteral("CANDIDATE_HELD"),
                                        QStringLiteral("AWAITING_PAYMENT")};
    return group;
}

const QSet<QString> &CompanionStatusGroups::service()
{
    static const QSet<QString> group = {QStringLiteral("BOOKED"), QStringLiteral("IN_SERVICE"),
                                        QStringLiteral("AWAITING_COMPLETION")};
    return group;
}

const QSet<QString> &CompanionStatusGroups::terminal()
{
    static const QSet<QString> group = {QStringLiteral("COMPLETED"), QStringLiteral("CANCELLED"),
                                        QStringLiteral("CLOSED")};
    return group;
}

int companionStatusStep(const QString &status)
{
    if (status == QLatin1String("MATCHING"))
        return 0;
    // Not preService(), which holds MATCHING as well: CANDIDATE_HELD and AWAITING_PAYMENT are the
    // two that give 1.
    if (CompanionStatusGroups::candidate().contains(status))
        return 1;
    if (CompanionStatusGroups::service().contains(status))
        return 2;
    // CLOSED and the other terminal statuses end here, as does an empty text.
    return -1;
}

} // namespace orvat
