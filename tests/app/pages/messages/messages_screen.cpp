/*
 * Runs the messages page in a window with a router and a provider container, with scripted data
 * standing in for live services. Constructing a MessagesScreen wires the provider overrides, shows
 * the window and waits for the first requests to end. A test then changes the chats, friends or
 * summary and reads the result through location() and toast(). Screen, page overlay and fake
 * server share one virtual clock, so time moves only when a test advances it.
 */
#include "messages_screen.h"

#include "app/api/client/network_client_provider.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/im/im_client_exception.h"
#include "app/pages/messages/messages_page.h"
#include "app/services/auth/session_startup.h"
#include "app/services/im/conversations/im_conversations_providers.h"
#include "app/services/im/im_connection_controller.h"
#include "app/session/session_store.h"
#include "app/stores/friend/visible_friends.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/api/client/network_quiet.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/support/event_drain.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace orvat::test {

namespace {

class IdleImConnection : public ImConnectionController
{
protected:
    ImConnectionState build() override { return ImConnectionState::idle; }
};

// This is a free coroutine, not a capturing lambda, because its pointer parameter is copied into
// the coroutine frame, while a lambda's captures would die with the lambda object. The count rises
// before the hook runs, so the hook already sees its own call included.
QCoro::Task<FriendRelationshipSyncResult> journalledSync(MessagesScreen *screen)
{
    ++screen->relationshipSyncs;
    if (screen->onRelationshipSync)
        screen->onRelationshipSync();
    co_return FriendRelationshipSyncResult{true};
}
} // namespace

void ScriptedChatsSource::set(QList<ImConversation> conversations)
{
    // Every field is written before changed() is emitted, so a directly connected slot reads a
    // complete state with no leftover loading flag or error.
    current.conversations = std::move(conversations);
    current.hasData = true;
    current.loading = false;
    current.error.reset();
    emit changed();
}

QCoro::Task<> ScriptedChatsSource::refresh()
{
    // A refresh is only counted. It neither alters the list nor emits changed(); new content comes
    // through set().
    ++refreshes;
    co_return;
}

QCoro::Task<> ScriptedChatsSource::removeFromList(ImConversationKey key)
{
    // The flag is read once, on entry. A held call resumes at the next released signal, and one
    // emitted before the call is waiting is not remembered.
    if (holdRemovals)
        co_await qCoro(this, &ScriptedChatsSource::released);
    // The outcome is taken after the hold, so a test can still queue it while the removal is
    // pending. With only failsWithImError queued, the first call throws and the second falls back
    // to removes.
    const Removal removal = removals.isEmpty() ? Removal::removes : removals.dequeue();
    if (removal == Removal::failsWithImError)
        throw ImClientException(QStringLiteral("会话删除被拒绝"));
    if (removal == Removal::failsOtherwise)
        throw std::runtime_error("lost");
    // Both failures throw before this point, so a failed removal leaves the key journal and the
    // list untouched.
    removedKeys.append(key.value());
    // An unknown key is still journalled, and set() still emits changed() with an equal list.
    QList<ImConversation> kept;
    for (const ImConversation &c : std::as_const(current.conversations)) {
        if (!(c.key == key))
            kept.append(c);
    }
    set(kept);
}

QDateTime MessagesScreen::now()
{
    return QDateTime(QDate(2026, 12, 16), QTime(15, 30));
}

MessagesScreen::MessagesScreen()
    : MessagesScreen(Options{})
{}

// Members initialise in declaration order, so the class must declare engine and clock before
// server, and server before persistence, which needs its base URL. The factor 1000 turns
// milliseconds into microseconds.
MessagesScreen::MessagesScreen(Options options)
    : clock(std::make_shared<VirtualClock>(now().toMSecsSinceEpoch() * 1000))
    , server(clock)
    , persistence(makeSecureSessionPersistence(SecureStore(engine.messenger()), server.baseUrl(),
                                               engine.logger()))
{
    applyAppTheme();
    // The handler reads summary on each request, so a later change by the test shows up in the
    // next reply.
    server.on("GET", QStringLiteral("/api/v1/message-center/summary"),
              [this](const RecordedRequest &) { return FakeReply::envelope(summary); });
    const AuthTokenSnapshot initial{QStringLiteral("a1"), QStringLiteral("r1"), options.nextStep,
                                    QStringLiteral("42")};
    // The override receives the interface type but shares the object behind chats, so scripted
    // changes reach the page.
    const std::shared_ptr<MessagesChatsSource> source = chats;
    m_container = std::make_unique<ProviderContainer>(std::vector<Override>{
        engineMessengerProvider.overrideWithValue(engine.messenger()),
        platformLogProvider.overrideWithValue(engine.host().log()),
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
        apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
        sessionPersistenceProvider.overrideWithValue(persistence),
        initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(initial)),
        imConnectionStateProvider.overrideWith([] { return std::make_shared<IdleImConnection>(); }),
        messagesChatsSourceProvider.overrideWithValue(source),
        visibleFriendsProvider.overrideWith(
            [](Ref &ref) { return ref.watch(scriptedFriendsProvider); }),
        friendRelationshipSynchronizeProvider.overrideWithValue(FriendRelationshipSynchronize(
            [this](LocalTermination) { return journalledSync(this); })),
    });
    runTask(m_container->read(preferencesProvider).open());

    ProviderContainer &c = *m_container;
    RouterConfig config;
    config.initialLocation = QStringLiteral("/messages");
    // Only /messages builds the page under test. The other routes use labelPage, which lets
    // location() read the destination from a label.
    config.routes = {
        Route{.path = QStringLiteral("/messages"),
              .builder = [&c](const RouteState &) { return new MessagesPage(c); }},
        Route{.path = QStringLiteral("/conversations/:kind/:id"), .builder = labelPage},
        Route{.path = QStringLiteral("/notifications"), .builder = labelPage},
        Route{.path = QStringLiteral("/friends/requests"), .builder = labelPage},
        Route{.path = QStringLiteral("/friends/add"), .builder = labelPage},
        Route{.path = QStringLiteral("/chat-group-invitations"), .builder = labelPage},
        Route{.path = QStringLiteral("/users/:id/profile"), .builder = labelPage},
        Route{.path = QStringLiteral("/creators/:id"), .builder = labelPage},
    };
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scope = new ProviderScope(c);
    layout->addWidget(scope);
    m_router = new Router(std::move(config), scope);
    auto *view = new RouterView(m_router);
    setOverlayClock(view->overlay(), clock.get());
    scope->setChild(view);
    m_window->resize(options.size);
    m_window->show();
    settle();
    // The first reads are answered before a test changes what they return.
    waitUntil([this] { return networkQuiet(*m_container); });
}

MessagesScreen::~MessagesScreen()
{
    // The page holds a reference to the container, so the window must go first, while the
    // container, clock and server still exist.
    m_window.reset();
    drainEvents();
}

MessagesPage *MessagesScreen::page() const
{
    return m_window->findChild<MessagesPage *>();
}

void MessagesScreen::setFriends(QList<FriendSummary> friends)
{
    CursorPage<FriendSummary> page;
    page.items = std::move(friends);
    m_container->read(scriptedFriendsProvider.notifier())
        .setState(AsyncValue<CursorPage<FriendSummary>>::data(std::move(page)));
    settle();
}

QString MessagesScreen::location() const
{
    // The top page is checked first: a label yields its text, anything else the router's own
    // location, and a missing router an empty string.
    NavigatorStack *stack = m_router ? m_router->rootNavigator() : nullptr;
    QWidget *top = stack ? stack->topPage() : nullptr;
    if (auto *label = qobject_cast<QLabel *>(top))
        return label->text();
    return m_router ? m_router->location() : QString();
}

QString MessagesScreen::toast() const
{
    // An empty string means either no presenter or no toast showing.
    OrvatToastPresenter *presenter = OrvatToastPresenter::of(page());
    OrvatToastMessage *current = presenter ? presenter->currentToast() : nullptr;
    return current ? current->message() : QString();
}

void MessagesScreen::settle()
{
    drainEvents();
}

void MessagesScreen::outlastToast()
{
    // The overlay was given this same clock, so four seconds pass for the toast without a real
    // wait.
    clock->advance(std::chrono::seconds(4));
    drainEvents();
}

ImConversation chat(const QString &target, const QString &title, qint64 unread,
                    ImConversationKind kind)
{
    ImConversation c;
    c.key = {kind, target};
    c.title = title;
    c.unreadCount = unread;
    c.lastMessagePreview = QStringLiteral("你好");
    // Ten minutes before now(), so 15:20 on the same day. Chats built here tie on time unless the
    // test changes updatedAt.
    c.updatedAt = MessagesScreen::now().addSecs(-600);
    return c;
}

// The sort key is stored as passed and not derived from the nickname, so a test controls the two
// separately.
FriendSummary friendNamed(qint64 id, const QString &nickname, const QString &sortKey,
                          const QString &imId)
{
    FriendSummary f;
    f.friendUserId = id;
    f.nickname = nickname;
    f.nicknameSortKey = sortKey;
    f.imUserId = imId;
    return f;
}

} // namespace orvat::test
