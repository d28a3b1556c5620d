#pragma once

#include "app/models/im/c2c_conversation_guard.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace orvat {

// How far the local clean-up of an ended private chat has come.
enum class C2cCleanupStage { history, conversation, complete, unsupported };

// The latest guard applied for one peer, with its cut-off and clean-up state.
struct C2cGuardRecord
{
    C2cConversationGuard event;
    QDateTime cutoff;
    C2cCleanupStage stage = C2cCleanupStage::history;
    std::optional<QString> cleanupCursor;

    bool isTerminated() const { return event.eventType == QStringLiteral("terminated"); }

    friend bool operator==(const C2cGuardRecord &, const C2cGuardRecord &) = default;
};

// The ended and reopened private chats of the account, as last synchronised.
struct C2cGuardSnapshot
{
    qint64 afterId = 0;
    QHash<qint64, C2cGuardRecord> records; // by the peer's user id
    QSet<QString> legacyPeers;             // IM user ids of the older format

    // The legacy peers and the IM user ids of the peers whose latest guard
    // ended the chat.
    QSet<QString> terminatedPeers() const;
    // The record of the peer's user id; null when none.
    const C2cGuardRecord *recordFor(qint64 peerUserId) const;

    friend bool operator==(const C2cGuardSnapshot &, const C2cGuardSnapshot &) = default;
};

} // namespace orvat
