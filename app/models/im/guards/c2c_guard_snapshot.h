#pragma once

#include "app/models/im/c2c_conversation_guard.h"
#include "app/models/im/im_conversation_key.h"
#include "framework/json/json.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <stdexcept>

namespace orvat {

// How far the local clean-up of an ended private chat has come.
enum class C2cCleanupStage { history, conversation, complete, unsupported };

QString c2cCleanupStageName(C2cCleanupStage stage);
std::optional<C2cCleanupStage> c2cCleanupStageFromName(const QString &name);

// A guard step that found the world in a state it cannot go on from (a
// store that did not save, a clean-up cursor that stood still).
class C2cGuardStateError : public std::runtime_error
{
public:
    explicit C2cGuardStateError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The latest guard applied for one peer, with its cut-off and clean-up state.
struct C2cGuardRecord
{
    C2cConversationGuard event;
    QDateTime cutoff;
    C2cCleanupStage stage = C2cCleanupStage::history;
    std::optional<QString> cleanupCursor;

    bool isTerminated() const { return event.eventType == QStringLiteral("terminated"); }

    // Throws FormatException for a record that cannot be trusted.
    static C2cGuardRecord fromJson(const Json &object);
    OrderedJson toJson() const;

    friend bool operator==(const C2cGuardRecord &, const C2cGuardRecord &) = default;
};

// The ended and reopened private chats of the account, as last synchronised.
struct C2cGuardSnapshot
{
    qint64 afterId = 0;
    QHash<qint64, C2cGuardRecord> records; // by the peer's user id
    QSet<QString> legacyPeers;             // IM user ids of the older format

    // Only the current format; anything else throws FormatException.
    static C2cGuardSnapshot fromJson(const Json &object);
    // Records ordered by peer user id, so equal snapshots store equal texts.
    OrderedJson toJson() const;

    // The events applied in order over this snapshot; throws FormatException
    // for an event that is not a complete guard.
    C2cGuardSnapshot apply(const QList<C2cConversationGuard> &events, qint64 nextAfterId) const;
    // The peer's record (which must exist) moved to `stage`.
    C2cGuardSnapshot mark(qint64 peerUserId, C2cCleanupStage stage,
                          std::optional<QString> cursor = std::nullopt) const;

    // A record names no IM user: no private chat can be trusted until it does.
    bool hasUnmapped() const;
    // The legacy peers and the IM user ids of the peers whose latest guard
    // ended the chat.
    QSet<QString> terminatedPeers() const;
    // The latest cut-off of the records naming this IM user.
    std::optional<QDateTime> cutoffFor(const QString &imUserId) const;
    bool canOpen(const ImConversationKey &key) const;
    bool permits(const ImConversationKey &key, const std::optional<QDateTime> &time) const;
    // Records still to clean up, and the legacy peers.
    int pendingCleanupCount() const;
    // The record of the peer's user id; null when none.
    const C2cGuardRecord *recordFor(qint64 peerUserId) const;

    friend bool operator==(const C2cGuardSnapshot &, const C2cGuardSnapshot &) = default;
};

} // namespace orvat
