/*
 * Puts the picture, managed-group and friend sections of a new group chat, with the buttons that
 * act on them, into one QWidget that is its own ChatGroupCreationHost. Public slots-like methods
 * start the actions, and static coroutines carry the longer ones, holding the page by QPointer.
 * The show… methods take the current draft, or read the page's own state, to fill the widgets,
 * while the flow object is shared rather than owned outright.
 */
#pragma once

#include "app/models/chat_group/chat_group_creation_draft.h"
#include "app/models/chat_group/chat_group_creation_policy.h"
#include "app/services/chat_group/chat_group_creation_flow.h"
#include "framework/async/timer_handle.h"
#include "framework/state/provider_container.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QStackedWidget;
class QVBoxLayout;

namespace orvat {

class FriendPickListView;
class MineDetailScaffold;
class OrvatNetworkImage;

// "发起群聊": the friends (and members of managed groups) of a new group and
// its picture, kept in the account's creation draft, and the "完成" that runs
// the creation. The page decides first whether the account may create
// groups at all.
class CreateChatGroupPage : public QWidget, private ChatGroupCreationHost
{
    Q_OBJECT
public:
    // The container is kept as a reference in m_container, so it has to outlive the page.
    explicit CreateChatGroupPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~CreateChatGroupPage() override;

    // For tests and assistive technology.
    QPushButton *completeButton() const { return m_complete; }
    QLineEdit *searchEdit() const;
    FriendPickListView *friendList() const { return m_friendList; }
    QWidget *avatarSection() const { return m_avatarSection; }
    QPushButton *avatarButton() const { return m_avatarButton; }
    QWidget *managedGroupsSection() const { return m_managedSection; }
    // Hands out a copy of the list, so a caller's changes to it do not reach the page, though the
    // buttons are the same objects.
    QList<QPushButton *> managedGroupButtons() const { return m_managedButtons; }
    QString policyHint() const;
    // The message of a page that cannot create (denied or failed), else empty.
    QString blockingText() const;
    // What the friends area shows instead of the list, else empty.
    QString friendsStatusText() const;
    QPushButton *footerButton() const { return m_footerButton; }

    void toggleFriend(qint64 userId);
    void complete();
    void pickAvatar();
    void clearSearch();
    void refresh();

private:
    // ChatGroupCreationHost
    void showText(const QString &text) override;
    // The host methods are private, and so is the base class: outside code cannot call them on the
    // page, which has to pass itself on as a host.
    void backToMessages() override;
    bool canEnterConversation() const override;
    void enterConversation(const ChatGroupCreationEntry &entry) override;
    void reloadBootstrap() override;
    void submittingChanged(bool submitting) override;
    QList<ChatGroupAvatarMember> candidateFaces() const override;
    QList<ChatGroupAvatarMember> managedGroupFaces() const override;

    // Static, with a guarded pointer, because the page may be deleted while the coroutine is
    // suspended: self then turns null instead of dangling. The container comes separately, so
    // reaching it does not go through self.
    static QCoro::Task<> toggleFriendTask(QPointer<CreateChatGroupPage> self,
                                          ProviderContainer *container, qint64 userId,
                                          ChatGroupCreationPolicy policy);
    static QCoro::Task<> pickAvatarTask(QPointer<CreateChatGroupPage> self,
                                        ProviderContainer *container);
    // The group and policy are taken by value, so the coroutine frame has its own copies and the
    // caller's may go away during a suspension.
    static QCoro::Task<> pickMembersTask(QPointer<CreateChatGroupPage> self,
                                         ProviderContainer *container, ChatGroupSummary group,
                                         ChatGroupCreationPolicy policy);

    void rebuild();
    void showCreationPage();
    void showAvatar(const std::optional<ChatGroupCreationDraft> &draft);
    void showManagedGroups();
    void showFriends(const std::optional<ChatGroupCreationDraft> &draft);
    void showFooter();
    void onSearchChanged(const QString &text);
    void onScrolled();
    void selectManagedGroupMembers(const ChatGroupSummary &group);
    // An empty result means there is no draft to work with, so callers have to test it, as
    // showAvatar() and showFriends() accept an empty one too.
    std::optional<ChatGroupCreationDraft> currentDraft() const;
    std::optional<ChatGroupCreationPolicy> currentPolicy() const;
    bool busy() const;

    ProviderContainer &m_container;
    std::shared_ptr<ChatGroupCreationFlow> m_flow;
    // The widget pointers from here on have no initial value; the constructor must set each one
    // before anything reads it.
    QStackedWidget *m_stack;
    MineDetailScaffold *m_scaffold;
    QLabel *m_blocking;
    QPushButton *m_blockingRetry;
    QPushButton *m_complete;
    QWidget *m_avatarSection;
    QPushButton *m_avatarButton;
    OrvatNetworkImage *m_avatarImage;
    QLabel *m_avatarTitle;
    QLabel *m_avatarNote;
    QPushButton *m_avatarRemove;
    QWidget *m_managedSection;
    QVBoxLayout *m_managedRows;
    QLabel *m_managedStatus;
    QPushButton *m_managedRetry;
    QList<QPushButton *> m_managedButtons;
    QLineEdit *m_search;
    QPushButton *m_searchClear;
    QLabel *m_policyHint;
    QLabel *m_friendsStatus;
    QPushButton *m_friendsRetry;
    FriendPickListView *m_friendList;
    QStandardItemModel *m_friendModel;
    QPushButton *m_footerButton;
    QLabel *m_footerBusy;
    QString m_query;
    TimerHandle m_debounce;
    bool m_uploadingAvatar = false;
    bool m_pickingMembers = false;
    // Declared last and therefore destroyed first: the subscriptions go while the timer, the query
    // and the flow still exist. Keep it below whatever their callbacks use.
    std::vector<ProviderSubscription> m_subscriptions;
};

} // namespace orvat
