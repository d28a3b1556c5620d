/*
 * Keeps one fixed table of moderation reasons, each a code with its display label, and answers
 * questions about single codes. The label lookup walks the same table that callers list, so a
 * reason added there is found by both.
 */
#include "community_moderation_reason.h"

namespace orvat {

const QList<ReportReason> &communityModerationReasons()
{
    // Built on the first call and then shared, so the returned reference stays valid between
    // calls.
    static const QList<ReportReason> reasons{
        {QStringLiteral("spam"), QStringLiteral("垃圾广告")},
        {QStringLiteral("harassment"), QStringLiteral("骚扰辱骂")},
        {QStringLiteral("pornography"), QStringLiteral("色情低俗")},
        {QStringLiteral("violence"), QStringLiteral("暴力内容")},
        {QStringLiteral("fraud"), QStringLiteral("欺诈引流")},
        {QStringLiteral("illegal_content"), QStringLiteral("涉嫌违法")},
        {QStringLiteral("privacy_violation"), QStringLiteral("侵犯隐私")},
        {QStringLiteral("copyright"), QStringLiteral("侵犯版权")},
        {QStringLiteral("platform_policy"), QStringLiteral("违反平台规则")},
        {QStringLiteral("other"), QStringLiteral("其他原因")},
    };
    return reasons;
}

std::optional<QString> communityModerationReasonLabel(const QString &code)
{
    for (const ReportReason &reason : communityModerationReasons()) {
        if (reason.code == code)
            return reason.label;
    }
    return std::nullopt;
}

bool communityModerationReasonNeedsNote(const QString &code)
{
    // Exact match: an empty or unknown code needs no note either.
    return code == u"other";
}

} // namespace orvat
