#pragma once

#include "app/viewmodels/chat_group/group_invite_bootstrap.h"
#include "app/viewmodels/chat_group/group_invite_exclusions.h"
#include "app/viewmodels/chat_group/group_invite_selection.h"
#include "framework/async/timer_handle.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QWidget>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvat {

class InviteCandidateRow;
class ManagedGroupSourceTile;
class OrvatAppBarTextAction;
class OrvatImageSpinner;
class OrvatListStatus;

// "邀请成员": an active member brings friends (and, as an owner or
// administrator, members of the groups they manage) into a group with one
// invitation command. Users already in the group or with a pending
// application are kept out as the background scan finds them; the command's
// idempotency key survives a failure and changes with the selection.
class InviteChatGroupFriendsPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLoadMoreExtent = 280;

    InviteChatGroupFriendsPage(ProviderContainer &container, qint64 groupId,
                               QWidget *parent = nullptr);
    ~InviteChatGroupFriendsPage() override;

    qint64 groupId() const { return m_groupId; }
    const ChatGroupInviteSelection &selection() const { return m_selection; }
    bool isSubmitting() const { return m_submitting; }

    // The user's actions.
    void toggle(qint64 friendId);
    void openManagedGroup(qint64 groupId);
    void submit();
    // Reloads the bootstrap, then the friends and the exclusions together.
    QCoro::Task<> refresh();

    OrvatAppBarTextAction *submitButton() const { return m_submit; }
    QLineEdit *searchField() const { return m_search; }
    QAbstractButton *clearButton() const;
    QScrollArea *list() const { return m_scroll; }
    QPushButton *loadMoreButton() const { return m_loadMore; }
    QList<InviteCandidateRow *> friendRows() const;
    QList<ManagedGroupSourceTile *> sourceTiles() const;
    QString quotaText() const;
    QString exclusionNotice() const;
    // The centred text of the loading error, the access refusal or the empty list.
    QString statusText() const;
    QString footerText() const;

private:
    friend struct InviteChatGroupFlows;

    void bootstrapChanged();
    void exclusionsChanged();
    void render();
    void renderFriends(const ChatGroupInviteBootstrapData &data);
    void searchChanged(const QString &text);
    void clearSearch();
    void nearEnd();
    const ChatGroupInviteBootstrapData *bootstrap() const;
    QSet<qint64> excludedUserIds() const;
    void toast(const QString &text);

    ProviderContainer &m_container;
    const qint64 m_groupId;
    ChatGroupInviteSelection m_selection;
    bool m_submitting = false;
    bool m_picking = false;
    TimerHandle m_debounce;
    std::optional<ChatGroupInviteExclusionScope> m_scope;
    std::unique_ptr<ProviderSubscription> m_bootstrapSubscription;
    std::unique_ptr<ProviderSubscription> m_friendsSubscription;
    std::unique_ptr<ProviderSubscription> m_exclusionsSubscription;

    OrvatAppBarTextAction *m_submit;
    OrvatImageSpinner *m_submitSpinner;
    OrvatListStatus *m_state;
    QScrollArea *m_scroll;
    QWidget *m_sourcesBox;
    QVBoxLayout *m_sourcesLayout;
    QLabel *m_noSources;
    QLineEdit *m_search;
    QPushButton *m_clear;
    QLabel *m_quota;
    QLabel *m_notice;
    OrvatImageSpinner *m_friendsSpinner;
    QWidget *m_emptyBox;
    QLabel *m_emptyText;
    QWidget *m_friendsBox;
    QVBoxLayout *m_friendsLayout;
    QHash<qint64, InviteCandidateRow *> m_rows;
    QList<ManagedGroupSourceTile *> m_tiles;
    OrvatImageSpinner *m_moreSpinner;
    QPushButton *m_loadMore;
    QLabel *m_footerText;
};

} // namespace orvat
