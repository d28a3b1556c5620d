#pragma once

#include "app/models/chat_group/chat_group_detail.h"
#include "app/models/chat_group/chat_group_join_application.h"
#include "app/models/chat_group/chat_group_member.h"
#include "app/models/feed/cursor_page.h"
#include "app/session/session_store.h"
#include "framework/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

namespace orvat {

// One of the panel's two lists: the first page as last read, then the
// panel's own items once it paged, decided or acted on a member.
template <typename T> struct GroupManagementList
{
    std::optional<CursorPage<T>> firstPage;
    bool firstLoading = false;
    std::optional<QString> firstError;
    std::optional<QList<T>> items;
    std::optional<QString> nextCursor;
    bool hasMore = false;
    bool loadingMore = false;

    QList<T> shown() const
    {
        if (items)
            return *items;
        return firstPage ? firstPage->items : QList<T>();
    }
    bool shownHasMore() const { return items ? hasMore : firstPage && firstPage->hasMore; }
    void resetPaging()
    {
        items.reset();
        nextCursor.reset();
        hasMore = false;
        loadingMore = false;
    }
    // Starts reading the next page: its cursor, or nothing (and no change)
    // while a read runs or there is no next page to read.
    std::optional<QString> beginLoadingMore()
    {
        const std::optional<QString> cursor = items       ? nextCursor
                                              : firstPage ? firstPage->nextCursor
                                                          : std::nullopt;
        if (loadingMore || !shownHasMore() || !cursor || cursor->trimmed().isEmpty())
            return std::nullopt;
        adoptFirstPage();
        loadingMore = true;
        return cursor;
    }
    // The panel takes over the first page before it changes the list.
    void adoptFirstPage()
    {
        if (!items) {
            items = firstPage ? firstPage->items : QList<T>();
            nextCursor = firstPage ? firstPage->nextCursor : std::nullopt;
            hasMore = firstPage && firstPage->hasMore;
        }
    }
};

// The management panel of a group's detail page, for its owner and
// administrators: pending join applications to decide and the members to
// mute, promote, demote or remove. A decision on one application runs once
// at a time and always with the same key for the same decision, so a double
// tap or a retry after a lost answer cannot decide twice. A member's actions
// run one at a time too. Every answer is dropped once the session that
// opened the panel ended.
class GroupManagementState : public QObject
{
    Q_OBJECT
public:
    enum class MemberMenuEntry { mute, promote, demote, remove };

    // `detail` answers the group as the detail page holds it now.
    GroupManagementState(ProviderContainer &container, qint64 groupId, QString viewerRole,
                         std::function<std::optional<ChatGroupDetail>()> detail,
                         QObject *parent = nullptr);
    ~GroupManagementState() override;

    // The key of one decision on one application, the same on every try.
    static QString decisionKey(qint64 applicationId, const QString &decision);
    static QString memberSubtitle(const ChatGroupMember &member, const QDateTime &now);
    QList<MemberMenuEntry> menuFor(const ChatGroupMember &member) const;

    qint64 groupId() const { return m_groupId; }
    const QString &viewerRole() const { return m_viewerRole; }
    const GroupManagementList<ChatGroupJoinApplication> &applications() const
    {
        return m_applications;
    }
    const GroupManagementList<ChatGroupMember> &members() const { return m_members; }
    bool isDeciding(qint64 applicationId) const { return m_deciding.contains(applicationId); }
    bool isMemberPending(qint64 userId) const { return m_pendingMemberIds.contains(userId); }
    bool isCurrent() const;
    QDateTime now() const;

    // The first pages (again); "重试" resets paging first.
    void loadApplications();
    void loadMembers();
    void retryApplications();
    void retryMembers();
    QCoro::Task<> loadMoreApplications();
    QCoro::Task<> loadMoreMembers();

    // decision: "approve" or "reject".
    QCoro::Task<> decide(qint64 applicationId, QString decision);
    QCoro::Task<> toggleMute(ChatGroupMember member);
    QCoro::Task<> setRole(ChatGroupMember member, QString role);
    // After the question was answered yes.
    QCoro::Task<> remove(ChatGroupMember member);

signals:
    void changed();
    void toast(const QString &text);
    // The detail page must read its group again.
    void detailInvalidated();

private:
    using Alive = std::shared_ptr<bool>;

    static QCoro::Task<> runLoadApplications(QPointer<GroupManagementState> self, Alive alive,
                                             quint64 generation);
    static QCoro::Task<> runLoadMembers(QPointer<GroupManagementState> self, Alive alive,
                                        quint64 generation);
    static QCoro::Task<> runDecide(QPointer<GroupManagementState> self, Alive alive,
                                   qint64 applicationId, QString decision);
    enum class MemberAction { mute, role, remove };
    static QCoro::Task<> runMemberAction(QPointer<GroupManagementState> self, Alive alive,
                                         MemberAction action, ChatGroupMember member, QString role);
    void replaceMember(const ChatGroupMember &member);
    void touch() { emit changed(); }

    ProviderContainer &m_container;
    qint64 m_groupId;
    QString m_viewerRole;
    std::function<std::optional<ChatGroupDetail>()> m_detail;
    SessionIdentity m_identity;
    GroupManagementList<ChatGroupJoinApplication> m_applications;
    GroupManagementList<ChatGroupMember> m_members;
    quint64 m_applicationsGeneration = 0;
    quint64 m_membersGeneration = 0;
    QSet<qint64> m_deciding;
    QSet<qint64> m_pendingMemberIds;
    Alive m_alive = std::make_shared<bool>(true);
};

} // namespace orvat
