#pragma once

#include "app/models/report/report_evidence.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// The reason a manager gives for a hold or a decision: one of the codes of
// communityModerationReasons() and the trimmed note (none when blank).
struct CommunityModerationReason
{
    QString code;
    std::optional<QString> note;

    friend bool operator==(const CommunityModerationReason &,
                           const CommunityModerationReason &) = default;
};

// The ten reasons of holds, decisions and report tasks, in the order offered.
const QList<ReportReason> &communityModerationReasons();
// The label of a code of that list; nothing for any other code.
std::optional<QString> communityModerationReasonLabel(const QString &code);
// "other" needs a note; every other reason stands on its own.
bool communityModerationReasonNeedsNote(const QString &code);

} // namespace orvat
