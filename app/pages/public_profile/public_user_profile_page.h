#pragma once

#include "app/components/profile/chat_profile_friend_button.h"
#include "app/components/profile/user_relationship_menu.h"
#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QLabel;
class QStackedWidget;

namespace orvat {

class OrvatSecondaryAppBar;
class ProviderContainer;
class PublicProfileList;
class PublicProfileTop;
struct PublicUserProfileViewState;

// Another user's profile ("/users/:user_id/profile"): the header, the facts
// and the public posts in one list, the relationship menu in the app bar
// and the add-friend bar below. A creator's profile hands over to the
// creator homepage in its place.
class PublicUserProfilePage : public QWidget
{
    Q_OBJECT
public:
    enum class Shown { loading, error, content, handingOver };

    PublicUserProfilePage(ProviderContainer &container, qint64 userId, bool fromChat,
                          QWidget *parent = nullptr);
    ~PublicUserProfilePage() override;

    qint64 userId() const { return m_userId; }
    bool fromChat() const { return m_fromChat; }
    Shown shown() const;
    OrvatSecondaryAppBar *appBar() const { return m_appBar; }
    QLabel *errorLabel() const { return m_errorText; }
    QAbstractButton *reloadButton() const { return m_reload; }
    // Null until a profile shows.
    PublicProfileList *list() const { return m_list; }
    PublicProfileTop *top() const { return m_top; }
    // Null when not shown.
    UserRelationshipMenu *relationshipMenu() const { return m_menu; }
    ChatProfileFriendButton *friendBar() const { return m_friendBar; }

    // What the page's controls do.
    void refresh();
    void loadMore();
    void showAll();
    void openPost(qint64 postId);
    void sendMessage(const QString &imUserId);
    // After a block or friend removal from the menu.
    void relationshipEnded();

private:
    void update();
    void showState(const PublicUserProfileViewState &state);
    void updateMenu(const PublicUserProfileViewState &state, const QString &shownName);
    void updateFriendBar(bool shown);
    void scheduleHandOver(qint64 creatorId);
    void handOver(qint64 creatorId);
    // The page is the top page of the router's current navigator.
    bool isCurrent() const;
    void push(const QString &location);

    static QCoro::Task<> runPaging(QPointer<PublicUserProfilePage> page, bool all);

    ProviderWatcher m_watcher;
    ProviderContainer &m_container;
    const qint64 m_userId;
    const bool m_fromChat;

    OrvatSecondaryAppBar *m_appBar;
    QStackedWidget *m_stack;
    QWidget *m_loading;
    QWidget *m_error;
    QLabel *m_errorText;
    QAbstractButton *m_reload;
    PublicProfileTop *m_top = nullptr;
    PublicProfileList *m_list = nullptr;
    QPointer<UserRelationshipMenu> m_menu;
    std::optional<bool> m_menuIsFriend;
    QString m_menuName;
    QPointer<ChatProfileFriendButton> m_friendBar;
    QWidget *m_bottom;
    bool m_handOverScheduled = false;
    bool m_paging = false;
};

} // namespace orvat
