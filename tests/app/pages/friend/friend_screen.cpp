#include "friend_screen.h"

#include "app/api/client/network_client_provider.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/friend/add_friend_page.h"
#include "app/pages/friend/new_friends_page.h"
#include "app/services/auth/session_startup.h"
#include "app/services/im/conversations/im_conversations_providers.h"
#include "app/services/im/im_connection_controller.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/event_drain.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

namespace orvat::test {

namespace {

class IdleImConnection : public ImConnectionController
{
protected:
    ImConnectionState build() override { return ImConnectionState::idle; }
};

QWidget *labelPage(const RouteState &state)
{
    auto *label = new QLabel(state.uri);
    label->setObjectName(state.pattern);
    return label;
}

QCoro::Task<> open(QPointer<Router> router, QString location)
{
    if (router)
        co_await router->push(location);
}

QCoro::Task<FriendRelationshipSyncResult> countedSync(int *count)
{
    ++*count;
    co_return FriendRelationshipSyncResult{true};
}

} // namespace

FriendScreen::FriendScreen(QString location, std::function<void(FriendScreen &)> prepare,
                           QSize size)
    : clock(std::make_shared<VirtualClock>(
          QDateTime(QDate(2026, 12, 16), QTime(15, 30)).toMSecsSinceEpoch() * 1000))
    , server(clock)
    , persistence(makeSecureSessionPersistence(SecureStore(engine.messenger()), server.baseUrl(),
                                               engine.logger()))
{
    applyAppTheme();
    server.on("GET", QStringLiteral("/api/v1/message-center/summary"),
              FakeReply::envelope({{"system_message_unread_count", 0},
                                   {"announcement_unread_count", 0},
                                   {"incoming_friend_request_count", 0},
                                   {"group_notification_count", 0}}));
    server.on("GET", QStringLiteral("/api/v1/friend_recommendations"),
              FakeReply::envelope(pageOf(nlohmann::json::array())));
    const AuthTokenSnapshot initial{QStringLiteral("a1"), QStringLiteral("r1"),
                                    QStringLiteral("entry_home"), QStringLiteral("42")};
    int *syncs = &relationshipSyncs;
    m_container = std::make_unique<ProviderContainer>(std::vector<Override>{
        engineMessengerProvider.overrideWithValue(engine.messenger()),
        platformLogProvider.overrideWithValue(engine.host().log()),
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
        apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
        sessionPersistenceProvider.overrideWithValue(persistence),
        initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(initial)),
        imConnectionStateProvider.overrideWith([] { return std::make_shared<IdleImConnection>(); }),
        friendRelationshipSynchronizeProvider.overrideWithValue(FriendRelationshipSynchronize(
            [syncs](LocalTermination) { return countedSync(syncs); })),
    });
    runTask(m_container->read(preferencesProvider).open());

    ProviderContainer &c = *m_container;
    RouterConfig config;
    config.initialLocation = QStringLiteral("/home");
    config.routes = {
        Route{.path = QStringLiteral("/home"), .builder = labelPage},
        Route{.path = QStringLiteral("/friends/add"),
              .builder =
                  [&c](const RouteState &state) {
                      return new AddFriendPage(
                          c, state.queryParameter(QStringLiteral("keyword")).value_or(QString()));
                  }},
        Route{.path = QStringLiteral("/friends/requests"),
              .builder =
                  [&c](const RouteState &state) {
                      return new NewFriendsPage(c, state.queryParameter(QStringLiteral("tab")) ==
                                                           QStringLiteral("outgoing")
                                                       ? FriendRequestDirection::outgoing
                                                       : FriendRequestDirection::incoming);
                  }},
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
    m_window->resize(size);
    m_window->show();
    settle();
    if (prepare)
        prepare(*this);
    spawn(open(m_router, location), QStringLiteral("test.open"));
    settle();
}

FriendScreen::~FriendScreen()
{
    m_window.reset();
    drainEvents();
}

QString FriendScreen::toast() const
{
    NavigatorStack *stack = m_router ? m_router->rootNavigator() : nullptr;
    QWidget *top = stack ? stack->topPage() : nullptr;
    OrvatToastPresenter *presenter = top ? OrvatToastPresenter::of(top) : nullptr;
    OrvatToastMessage *current = presenter ? presenter->currentToast() : nullptr;
    return current ? current->message() : QString();
}

bool FriendScreen::waitFor(const std::function<bool()> &done)
{
    return waitUntil(done);
}

void FriendScreen::settle()
{
    drainEvents();
}

void FriendScreen::advance(std::chrono::milliseconds by)
{
    clock->advance(by);
    drainEvents();
}

nlohmann::json candidateJson(qint64 id, const std::string &nickname, const std::string &state,
                             std::optional<qint64> pendingRequestId)
{
    nlohmann::json out = {{"id", id},
                          {"nickname", nickname},
                          {"sorv_handle", "sv" + std::to_string(id)},
                          {"relationship_state", state}};
    if (pendingRequestId)
        out["pending_request_id"] = *pendingRequestId;
    return out;
}

nlohmann::json requestJson(qint64 id, qint64 requester, qint64 receiver,
                           const std::string &nickname, const std::string &status,
                           const std::string &message)
{
    return {{"id", id},
            {"requester_user_id", requester},
            {"receiver_user_id", receiver},
            {"counterpart_nickname", nickname},
            {"request_message", message},
            {"status", status}};
}

nlohmann::json pageOf(nlohmann::json items)
{
    return {{"items", std::move(items)}, {"has_more", false}, {"next_cursor", nullptr}};
}

} // namespace orvat::test
