#pragma once

#include "app/models/chat_group/chat_group_detail.h"
#include "app/models/chat_group/chat_group_member.h"
#include "app/session/session_state.h"
#include "chat_group_settings_state.h"
#include "framework/async/timer_handle.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class ProviderContainer;

// The member removal page without its widgets: the removable members of one
// group paged with a search, a selection, and the run that removes the
// selection one member at a time, reading the group again before each
// removal so that lost rights or a group down to three people stop it. It
// acts only while the session it was made in holds, signed in, and no
// sign-out runs; later results are dropped.
class ChatGroupManagementState : public QObject
{
    Q_OBJECT
public:
    enum class Selection { keep, clear };

    using Ask = std::function<QCoro::Task<bool>(ChatGroupSettingsQuestion)>;
    // The name the page shows for a member.
    using NameOf = std::function<QString(const ChatGroupMember &)>;

    static constexpr std::chrono::milliseconds searchDebounce{300};
    static constexpr int searchMaxCharacters = 64;
    static constexpr qint64 minimumMembers = 3;

    ChatGroupManagementState(ProviderContainer &container, qint64 groupId,
                             QObject *parent = nullptr);
    ~ChatGroupManagementState() override;

    qint64 groupId() const { return m_groupId; }
    bool isCurrent() const;

    const std::optional<ChatGroupDetail> &detail() const { return m_detail; }
    // The removable members listed so far, in the server's order.
    const QList<ChatGroupMember> &members() const { return m_members; }
    // In the order they were chosen.
    const QList<ChatGroupMember> &selected() const { return m_selected; }
    bool isSelected(qint64 userId) const;
    const QString &searchText() const { return m_searchText; }
    const QString &query() const { return m_query; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &notice() const { return m_notice; }
    bool hasMore() const { return m_hasMore; }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    bool removing() const { return m_removing; }

    // The viewer is an active owner or administrator of the active group.
    bool canManage() const;
    bool canRemove(const ChatGroupMember &member) const;
    bool canSubmit() const;
    bool canLoadMore() const;
    bool canRefresh() const;
    // While a removal runs on a current page the page stays.
    bool canLeave() const;
    // The group is down to three people.
    bool atMinimum() const;

    // Removable under `detail` by the viewer `viewerUserId`.
    static bool removable(const ChatGroupMember &member, const ChatGroupDetail &detail,
                          const QString &viewerUserId);
    // The removal question's text for the targets' shown names.
    static QString confirmationText(const QStringList &names);

    void setAsk(Ask ask) { m_ask = std::move(ask); }
    void setNameOf(NameOf nameOf) { m_nameOf = std::move(nameOf); }

    // The first listing; the page calls it once it is in place.
    void start();
    // Each change waits 300 ms for the next; the listing then keeps the selection.
    void setSearchText(const QString &text);
    // A new listing ("刷新成员", "重试").
    QCoro::Task<> load(Selection selection = Selection::clear);
    // "加载更多".
    QCoro::Task<> loadMore();
    void toggle(qint64 userId);
    // The bottom button: asks, then removes the selection in order.
    QCoro::Task<> removeSelected();

signals:
    void changed();

private:
    using Alive = std::shared_ptr<bool>;

    static QCoro::Task<> runLoad(QPointer<ChatGroupManagementState> self, Alive alive,
                                 Selection selection);
    static QCoro::Task<> runLoadMore(QPointer<ChatGroupManagementState> self, Alive alive);
    static QCoro::Task<> runRemoval(QPointer<ChatGroupManagementState> self, Alive alive);
    void acceptPage(const QList<ChatGroupMember> &items, bool hasMore,
                    const std::optional<QString> &nextCursor);
    void dropUnremovableSelection();
    QString viewerUserId() const;
    std::optional<QString> listedRole() const;
    QString nameOf(const ChatGroupMember &member) const;
    void touch() { emit changed(); }

    ProviderContainer &m_container;
    const qint64 m_groupId;
    const SessionIdentity m_identity;
    QString m_searchText;
    QList<ChatGroupMember> m_selected;
    QSet<QString> m_usedCursors;
    TimerHandle m_searchTimer;
    std::optional<ChatGroupDetail> m_detail;
    QList<ChatGroupMember> m_members;
    QString m_query;
    std::optional<QString> m_nextCursor;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    bool m_hasMore = false;
    bool m_loading = true;
    bool m_loadingMore = false;
    bool m_removing = false;
    qint64 m_generation = 0;
    Ask m_ask;
    NameOf m_nameOf;
    Alive m_alive = std::make_shared<bool>(true);
};

} // namespace orvat
