#pragma once

#include "app/models/chat_group/chat_group_member.h"
#include "app/session/session_state.h"
#include "framework/async/timer_handle.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class ProviderContainer;

// What the new-owner picker lists: the group's active members except the
// owner, searched by keyword and read a page at a time. A read that starts
// over (the first, or a search) drops the answer of any read still running;
// a server that repeats a cursor ends the paging. Answers that arrive after
// the session changed are not listed, and no member can be chosen then.
class GroupOwnerSelectionState : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSearchDebounce{300};

    // What the end of the list shows.
    enum class Footer { loading, retry, loadMore, noMatch, allShown };

    GroupOwnerSelectionState(ProviderContainer &container, qint64 groupId,
                             QObject *parent = nullptr);
    ~GroupOwnerSelectionState() override;

    qint64 groupId() const { return m_groupId; }
    const QList<ChatGroupMember> &members() const { return m_members; }
    const QString &searchText() const { return m_searchText; }
    bool hasMore() const { return m_hasMore; }
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    quint64 generation() const { return m_generation; }
    Footer footer() const;
    // The footer's text: "加载失败，点击重试", "加载更多", "没有符合条件的成员"
    // or "已展示全部成员"; empty while loading.
    QString footerText() const;

    // The first read; the page calls it when it opens.
    void start();
    // Starts over with the text 300 ms after the last change.
    void setSearchText(const QString &text);
    // The next page (the footer's buttons, a scroll near the end); nothing
    // while reading or when all is read.
    void loadMore();
    // Starts over at once with the current text.
    void restart();
    // The session the page opened in still holds: a tap may choose.
    bool canChoose() const;

signals:
    void changed();

private:
    enum class Read { startOver, next };
    using Alive = std::shared_ptr<bool>;

    void read(Read kind);
    static QCoro::Task<> runRead(QPointer<GroupOwnerSelectionState> self, Alive alive,
                                 quint64 generation, std::optional<QString> cursor,
                                 QString keyword);

    ProviderContainer &m_container;
    qint64 m_groupId;
    SessionIdentity m_identity;
    QString m_searchText;
    TimerHandle m_debounce;
    QList<ChatGroupMember> m_members;
    QSet<QString> m_usedCursors;
    std::optional<QString> m_nextCursor;
    bool m_hasMore = true;
    bool m_loading = false;
    bool m_failed = false;
    quint64 m_generation = 0;
    Alive m_alive = std::make_shared<bool>(true);
};

} // namespace orvat
