#pragma once

#include "app/models/im/im_conversation.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace orvat {

inline const QString kRecalledSummary = QStringLiteral("消息已撤回");

// The time of a recalled last message whose summary stays "recalled" until a
// newer update; absent when the recall carried none.
struct RecalledSummaryProtection
{
    std::optional<QDateTime> recalledAt;
};

// The row as shown after its last message was recalled.
ImConversation recalledForm(ImConversation conversation);

// Protected rows in their recalled form, sorted. A row updated after the
// recall drops its protection from `protections`.
QList<ImConversation> applyRecallProtection(const QList<ImConversation> &conversations,
                                            QHash<QString, RecalledSummaryProtection> &protections);

// The failure as a log line may carry it: type, SDK code and kind, never a text.
QString conversationFailureSummary(std::exception_ptr error);

} // namespace orvat
