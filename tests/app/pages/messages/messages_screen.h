#pragma once

#include "app/api/friend/friend_providers.h"
#include "app/session/secure_session_persistence.h"
#include "app/viewmodels/messages/messages_chats_source.h"
#include "framework/async/virtual_clock.h"
#include "framework/routing/router.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/test_engine.h"

#include <QPointer>
#include <QQueue>
#include <QWidget>
#include <functional>
#include <memory>

namespace orvat {
class MessagesPage;
}

namespace orvat::test {

// The conversation list, scripted: tests set the state and decide how each
// removal ends (held until release(), then failing or removing the row).
class ScriptedChatsSource final : public MessagesChatsSource
{
    Q_OBJECT
public:
    enum class Removal { removes, failsWithImError, failsOtherwise };

    MessagesChatsState current;
    QQueue<Removal> removals; // empty: removes
    bool holdRemovals = false;
    QStringList removedKeys;
    int refreshes = 0;

    void set(QList<ImConversation> conversations);
    MessagesChatsState state() const override { return current; }
    QCoro::Task<> refresh() override;
    QCoro::Task<> removeFromList(ImConversationKey key) override;
    void release() { emit released(); }

signals:
    void released();
};

// The friend list every tab reads, set by the test.
inline const StateProvider<AsyncValue<CursorPage<FriendSummary>>>
    scriptedFriendsProvider(AsyncValue<CursorPage<FriendSummary>>::data({}));

// The Messages page at "/messages" in a window over a world like the app's:
// a loopback service (the message centre's counters served from `summary`),
// signed in as user 42 at onboarding step `nextStep`, the scripted list and
// friends, a virtual clock at 2026-12-16 15:30 local time, and label pages
// for every place the page navigates to.
class MessagesScreen
{
public:
    struct Options
    {
        QString nextStep = QStringLiteral("entry_home");
        QSize size{390, 760};
    };

    explicit MessagesScreen(Options options);
    MessagesScreen();
    ~MessagesScreen();

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock;
    FakeRestServer server;
    std::shared_ptr<SecureSessionPersistence> persistence;
    std::shared_ptr<ScriptedChatsSource> chats = std::make_shared<ScriptedChatsSource>();
    nlohmann::json summary = {{"system_message_unread_count", 0},
                              {"announcement_unread_count", 0},
                              {"incoming_friend_request_count", 0},
                              {"group_notification_count", 0}};

    // The relationship synchronisation (guards, then friends) as a journal:
    // each run is counted and then does what the test says the service holds.
    int relationshipSyncs = 0;
    std::function<void()> onRelationshipSync;

    ProviderContainer &container() { return *m_container; }
    Router &router() { return *m_router; }
    QWidget &window() { return *m_window; }
    MessagesPage *page() const;

    void setFriends(QList<FriendSummary> friends);
    // The location of the page on top.
    QString location() const;
    QString toast() const;
    void settle();
    // Lets the toast on screen run out and navigation guards pass.
    void outlastToast();

    static QDateTime now();

private:
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<QWidget> m_window;
    QPointer<Router> m_router;
};

ImConversation chat(const QString &target, const QString &title, qint64 unread = 0,
                    ImConversationKind kind = ImConversationKind::c2c);
FriendSummary friendNamed(qint64 id, const QString &nickname, const QString &sortKey,
                          const QString &imId);

} // namespace orvat::test
