#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// One moderation case about a post or comment: what was reported, what the
// community's managers did and what the platform decided.
struct ModerationCase
{
    qint64 id = 0;
    qint64 targetId = 0;
    // "post" or "comment".
    QString targetType = QStringLiteral("post");
    // "pending", "platform_pending", "confirmed", "rejected"; others may come.
    QString status;
    QString title;
    QString contentPreview;
    QString reasonCode;
    QString reasonNote;
    QString decisionReason;
    QString ruleBasis;
    bool restored = false;
    // The content was hidden by the community: a hold exists, or the
    // managers' submission hid it.
    bool hidden = false;
    // The service allows the viewer to decide the case.
    bool canSubmitFlag = false;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> submittedAt;
    std::optional<QDateTime> decidedAt;

    // Never fails. Integers read their text form ("12" and 12 alike, 0 else);
    // `restored` and `can_submit` hold only for the JSON value true; dates
    // are ISO-8601 or nothing.
    static ModerationCase fromJson(const Json &object);

    // "待社区处理", "平台审核中", "平台已确认下架", "平台已撤销隐藏" (rejected,
    // hidden), "平台未确认违规" (rejected, not hidden), else "状态待更新".
    QString statusLabel() const;
    // Pending and allowed by the service.
    bool canSubmit() const;

    friend bool operator==(const ModerationCase &, const ModerationCase &) = default;
};

} // namespace orvat
