#pragma once

#include "app/models/chat_group/chat_group_member.h"
#include "app/session/session_state.h"
#include "framework/state/provider_container.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The paging of a group's all-members sheet: the active owners, then the
// administrators, then the members, each role followed to its end by its own
// cursor, nobody listed twice. It reads only while the session it was made
// in holds and no sign-out runs; otherwise it asks to be closed.
class ChatGroupAllMembers : public QObject
{
    Q_OBJECT
public:
    ChatGroupAllMembers(ProviderContainer &container, qint64 groupId, QObject *parent = nullptr);
    ~ChatGroupAllMembers() override;

    const QList<ChatGroupMember> &members() const { return m_members; }
    bool loading() const { return m_loading; }
    // The last read failed; loadMore() reads the same page again.
    bool failed() const { return m_error.has_value(); }
    // Why: "Invalid member cursor" when the service said there is more
    // without a new cursor, else the failure's message.
    const std::optional<QString> &error() const { return m_error; }
    // Roles remain to be read.
    bool hasMore() const { return m_role < 3; }
    bool isCurrent() const;

    // The next page; nothing while a read runs or when every role is read.
    QCoro::Task<> loadMore();

signals:
    void changed();
    // The session changed: the sheet closes.
    void sessionEnded();

private:
    using Alive = std::shared_ptr<bool>;
    static QCoro::Task<> runLoad(QPointer<ChatGroupAllMembers> self, Alive alive);

    ProviderContainer &m_container;
    qint64 m_groupId;
    SessionIdentity m_identity;
    QList<ChatGroupMember> m_members;
    QSet<qint64> m_listed;
    int m_role = 0; // 0 owner, 1 admin, 2 member, 3 done
    std::optional<QString> m_cursor;
    QSet<QString> m_usedCursors;
    bool m_loading = false;
    std::optional<QString> m_error;
    Alive m_alive = std::make_shared<bool>(true);
};

} // namespace orvat
