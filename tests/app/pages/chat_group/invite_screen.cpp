#include "invite_screen.h"

#include "app/api/client/network_client_provider.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/pages/chat_group/invite_chat_group_friends_page.h"
#include "app/services/auth/session_startup.h"
#include "app/services/im/im_connection_controller.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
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

// The current user lives in memory only.
class MemoryUsers final : public OVUserPersistence
{
public:
    QCoro::Task<> save(OVUser) override { co_return; }
    QCoro::Task<std::optional<OVUser>> load(QString) override { co_return std::nullopt; }
    QCoro::Task<> remove(QString) override { co_return; }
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

} // namespace

InviteScreen::InviteScreen(QString location, std::function<void(InviteScreen &)> prepare,
                           QSize size)
    : clock(std::make_shared<VirtualClock>(
          QDateTime(QDate(2026, 12, 16), QTime(15, 30)).toMSecsSinceEpoch() * 1000))
    , server(clock)
    , persistence(makeSecureSessionPersistence(SecureStore(engine.messenger()), server.baseUrl(),
                                               engine.logger()))
{
    applyAppTheme();
    const AuthTokenSnapshot initial{QStringLiteral("a1"), QStringLiteral("r1"),
                                    QStringLiteral("entry_home"), QStringLiteral("42")};
    auto users = std::make_shared<OVUserManager>(std::make_shared<MemoryUsers>());
    OVUser::Fields me;
    me.id = QStringLiteral("42");
    me.nickname = QStringLiteral("我");
    runTask(users->cacheLoginUser(OVUser(me)));
    m_container = std::make_unique<ProviderContainer>(std::vector<Override>{
        engineMessengerProvider.overrideWithValue(engine.messenger()),
        platformLogProvider.overrideWithValue(engine.host().log()),
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
        apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
        sessionPersistenceProvider.overrideWithValue(persistence),
        initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(initial)),
        imConnectionStateProvider.overrideWith([] { return std::make_shared<IdleImConnection>(); }),
        ovUserManagerProvider.overrideWithValue(users),
    });
    runTask(m_container->read(preferencesProvider).open());

    ProviderContainer &c = *m_container;
    RouterConfig config;
    config.initialLocation = QStringLiteral("/home");
    config.routes = {
        Route{.path = QStringLiteral("/home"), .builder = labelPage},
        Route{.path = QStringLiteral("/chat-groups/:chat_group_id/invite-friends"),
              .builder =
                  [&c](const RouteState &state) {
                      return new InviteChatGroupFriendsPage(
                          c, state.pathParameter(QStringLiteral("chat_group_id"))
                                 .value_or(QString())
                                 .toLongLong());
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

InviteScreen::~InviteScreen()
{
    m_window.reset();
    drainEvents();
}

QString InviteScreen::toast() const
{
    OrvatToastPresenter *presenter = OrvatToastPresenter::of(m_window.get());
    if (!presenter) {
        for (QWidget *w : m_window->findChildren<QWidget *>()) {
            if ((presenter = OrvatToastPresenter::of(w)))
                break;
        }
    }
    OrvatToastMessage *current = presenter ? presenter->currentToast() : nullptr;
    return current ? current->message() : QString();
}

bool InviteScreen::waitFor(const std::function<bool()> &done)
{
    return waitUntil(done);
}

void InviteScreen::settle()
{
    drainEvents();
}

void InviteScreen::advance(std::chrono::milliseconds by)
{
    clock->advance(by);
    drainEvents();
}

nlohmann::json groupDetailJson(qint64 id, const std::string &role, qint64 limit, qint64 count)
{
    return {{"id", id},
            {"name", "读书会"},
            {"status", "active"},
            {"member_limit", limit},
            {"member_count", count},
            {"membership", {{"role", role}, {"status", "active"}}}};
}

nlohmann::json managedGroupJson(qint64 id, const std::string &name, qint64 members)
{
    return {{"id", id},           {"name", name},
            {"status", "active"}, {"member_count", members},
            {"my_role", "owner"}, {"my_status", "active"}};
}

nlohmann::json friendsPageJson(std::initializer_list<qint64> ids, bool hasMore, nlohmann::json next)
{
    nlohmann::json items = nlohmann::json::array();
    for (qint64 id : ids)
        items.push_back({{"friend_user_id", id}, {"nickname", "好友" + std::to_string(id)}});
    return {{"items", items}, {"has_more", hasMore}, {"next_cursor", next}};
}

nlohmann::json emptyPageJson()
{
    return {{"items", nlohmann::json::array()}, {"has_more", false}, {"next_cursor", nullptr}};
}

} // namespace orvat::test
