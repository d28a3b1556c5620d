#pragma once

#include "app/models/friend/friend_candidate.h"
#include "app/session/session_state.h"
#include "framework/async/cancellation_token.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class FriendRepository;
class MineAccountRepository;
class ProviderContainer;

// What the add page asks of its page. Every call comes while the state lives.
class AddBlockedUserUi
{
public:
    virtual ~AddBlockedUserUi() = default;
    // "加入黑名单？": true for "确认加入".
    virtual QCoro::Task<bool> confirmBlock(FriendCandidate candidate) = 0;
    virtual void toast(const QString &text) = 0;
    // A block succeeded and none runs any more: the page closes with true.
    virtual void finished() = 0;
};

// "添加黑名单" without widgets: the search by Sorv number or phone and the
// blocks. A new search cancels only the search before it. Each candidate's
// block runs to its end on its own request, so starting a second one never
// leaves the first one's outcome unknown; only dispose() (the page closing)
// cancels them. A block that went through ends the relationship on this
// device at once (the chat ends, the lists read again).
class AddBlockedUserState : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxKeywordLength = 64;

    AddBlockedUserState(ProviderContainer &container, AddBlockedUserUi &ui,
                        QObject *parent = nullptr);
    ~AddBlockedUserState() override;

    // The inline message under the field, empty when none.
    const QString &message() const { return m_message; }
    // None before the first search.
    const std::optional<QList<FriendCandidate>> &results() const { return m_results; }
    bool searching() const { return m_searching; }
    bool isBlocking(qint64 userId) const { return m_blocking.contains(userId); }
    int runningBlocks() const { return int(m_blocking.size()); }

    // The keyword to search, or the inline message to show instead.
    struct Checked
    {
        QString keyword;
        QString message;
    };
    static Checked check(const QString &text);

    // False when the text was refused (the message says why).
    bool search(const QString &text);
    void block(const FriendCandidate &candidate);
    // Cancels the running search and blocks; nothing is applied afterwards.
    void dispose();

signals:
    void changed();

private:
    static QCoro::Task<> runSearch(QPointer<AddBlockedUserState> self, quint64 sequence,
                                   std::shared_ptr<FriendRepository> repository, QString keyword,
                                   CancellationToken cancel);
    static QCoro::Task<> runBlock(QPointer<AddBlockedUserState> self, FriendCandidate candidate,
                                  std::shared_ptr<MineAccountRepository> repository,
                                  SessionIdentity identity);

    void blockEnded(qint64 userId);

    ProviderContainer &m_container;
    AddBlockedUserUi &m_ui;
    QString m_message;
    std::optional<QList<FriendCandidate>> m_results;
    bool m_searching = false;
    quint64 m_sequence = 0;
    std::optional<CancellationToken> m_search;
    QHash<qint64, CancellationToken> m_blocking;
    bool m_blocked = false;
    bool m_disposed = false;
};

} // namespace orvat
