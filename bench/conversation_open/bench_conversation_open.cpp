// Opening the seeded 10 000-message private chat of 13800000001 with
// 13800000004, measured offscreen, with the stand-in's REST and simulated IM
// service in this process and the client's own providers, wiring and
// plug-ins (only the desktop keychain is kept in memory, per profile).
//
// One open: the clock starts when the chat page is created as the
// conversation route's factory creates it (its state starts loading there)
// and goes into the window already on screen; it stops when the timeline's
// viewport returns from the first paint in which
//   - the newest row is the chat's newest message, as the IM service holds
//     it, and
//   - that row's bottom edge lies inside the viewport (the list is at its
//     end).
// No router and no shell around the page: a route's transition and the
// signed-in shell's own work are not counted.
// Earlier paints (the loading view, a cached page that is not the newest,
// rows not yet scrolled to the end) do not stop it. The app's event loop runs
// as it does in the app; the paint itself stops the clock, nothing polls.
//
// Before each open the IM connection is up (and the chat read cache bound);
// each run uses fresh profiles. Figures, the median and the worst of the runs:
//   cache on (the shipped mode), cold   first open after sign-in, cache empty
//   cache on, warm, reopened            the chat opened again in the same run
//   cache on, warm, restarted           the app started again on the profile
//   cache off                           first open, and opened again
// The first run's cold open is also the process's first chat page (fonts,
// styles and the composer's panels made for the first time): it is the
// worst figure of that series more often than not.
// SORVANE_BENCH_TRACE=1 prints each open's state changes and early paints,
// =2 also the gaps between delivered events.
#include "app/api/client/network_client_provider.h"
#include "app/components/conversation/timeline/conversation_message_timeline.h"
#include "app/components/conversation/timeline/conversation_timeline_model.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/main/app_wiring.h"
#include "app/pages/conversation/conversation_page.h"
#include "app/services/chat_cache/chat_read_cache_provider.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_connection_controller.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/session_store.h"
#include "app/viewmodels/conversation/conversation_page_state.h"
#include "engine/binary_messenger.h"
#include "engine/engine_host.h"
#include "engine/method_call.h"
#include "engine/method_reply.h"
#include "engine/method_result.h"
#include "engine/platform_channels.h"
#include "engine/plugin_registry.h"
#include "framework/async/clock.h"
#include "framework/widgets/provider_scope.h"
#include "imsdk/model/model_keys.h"
#include "imsdk/sdk/im_sdk_factory.h"
#include "imsdk/sdk/v2tim_constants.h"
#include "imsdk/sdk/v2tim_manager.h"
#include "imsdk/sim/im_sim_service.h"
#include "runner/generated_plugin_registrant.h"
#include "social/social_seed.h"
#include "standin_server.h"
#include "world/world.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <unistd.h>
#include <vector>

using namespace orvat;
using namespace std::chrono_literals;

namespace {

constexpr int kRuns = 11;
constexpr double kTargetMs = 50;
const QString kSelfPhone = QStringLiteral("13800000001");
// Where the chat page sits in the design-size window.
const QSize kWindowSize(1280, 820);

// Since the process started measuring.
double nowMs()
{
    static const auto origin = std::chrono::steady_clock::now();
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now() - origin)
                      .count()) /
           1e6;
}

// Runs the event loop until `done` holds; false after `limit` of real time.
bool runUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = 20s)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The desktop keychain, in memory: a profile keeps its entries (the chat
// cache's key among them) across a restart of the app on it.
class MemoryKeychain
{
public:
    void install(BinaryMessenger *messenger)
    {
        messenger->setMethodHandler(
            QString::fromLatin1(channels::kSecureStorage),
            [this](const MethodCall &call, MethodReply reply) { reply.answer(handle(call)); });
    }
    void use(QMap<QString, QString> *entries) { m_entries = entries; }

private:
    MethodResult handle(const MethodCall &call)
    {
        const QVariantMap args = call.arguments.toMap();
        const QString key = args.value(QStringLiteral("key")).toString();
        if (call.method == QLatin1String("read")) {
            const auto found = m_entries->constFind(key);
            return MethodResult::success(found == m_entries->constEnd() ? QVariant()
                                                                        : QVariant(*found));
        }
        if (call.method == QLatin1String("write")) {
            m_entries->insert(key, args.value(QStringLiteral("value")).toString());
            return MethodResult::success();
        }
        if (call.method == QLatin1String("delete")) {
            m_entries->remove(key);
            return MethodResult::success();
        }
        if (call.method == QLatin1String("readAll")) {
            QVariantMap all;
            for (auto it = m_entries->cbegin(); it != m_entries->cend(); ++it)
                all.insert(it.key(), it.value());
            return MethodResult::success(all);
        }
        if (call.method == QLatin1String("deleteAll")) {
            m_entries->clear();
            return MethodResult::success();
        }
        return MethodResult::notImplemented();
    }

    QMap<QString, QString> *m_entries = nullptr;
};

// One user's machine: the folders the app writes to and the keychain.
struct Profile
{
    QString root;
    QMap<QString, QString> keychain;

    // Before the plug-ins are made: they take their folders when they start.
    void enter()
    {
        for (const char *dir : {"cache", "data", "config"})
            QDir(root).mkpath(QString::fromLatin1(dir));
        setenv("XDG_CACHE_HOME", qPrintable(root + QStringLiteral("/cache")), 1);
        setenv("XDG_DATA_HOME", qPrintable(root + QStringLiteral("/data")), 1);
        setenv("XDG_CONFIG_HOME", qPrintable(root + QStringLiteral("/config")), 1);
    }
};

// The stand-in with the seeded chats, and the signed-in session of 13800000001.
struct Service
{
    std::unique_ptr<standin::StandinServer> server;
    AuthTokenSnapshot tokens;
    QString peerImUserId;
    QString newestMessageId;
};

std::optional<Json> postJson(QNetworkAccessManager &network, const QString &url, const Json &body)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    QNetworkReply *reply = network.post(request, QByteArray::fromStdString(body.dump()));
    const bool finished = runUntil([reply] { return reply->isFinished(); });
    const QByteArray bytes = finished ? reply->readAll() : QByteArray();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    if (status != 200) {
        std::fprintf(stderr, "%s answered %d: %s\n", qPrintable(url), status, bytes.constData());
        return std::nullopt;
    }
    Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!parsed.is_object() || !parsed.contains("data"))
        return std::nullopt;
    return parsed["data"];
}

// The SMS code sign-in a user goes through (the stand-in's test mode takes
// "123456").
std::optional<AuthTokenSnapshot> signIn(const standin::StandinServer &server, const QString &phone)
{
    QNetworkAccessManager network;
    const std::string number = phone.toStdString();
    if (!postJson(network, server.apiBaseUrl() + QStringLiteral("/auth/sms-codes"),
                  {{"phone_country_code", "+86"}, {"phone", number}, {"scene", "sign_in"}}))
        return std::nullopt;
    const auto session = postJson(
        network, server.apiBaseUrl() + QStringLiteral("/auth/sessions"),
        {{"auth_request_id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
         {"login_type", "sms"},
         {"phone_country_code", "+86"},
         {"phone", number},
         {"sms_code", "123456"}});
    if (!session || !session->contains("access_token"))
        return std::nullopt;
    const auto text = [&](const Json &value) {
        return QString::fromStdString(value.get<std::string>());
    };
    return AuthTokenSnapshot{text((*session)["access_token"]), text((*session)["refresh_token"]),
                             text((*session)["next_step"]), text((*session)["user"]["id"])};
}

// The id of the chat's newest message, read by the peer's own device.
QString newestMessageId(ImSimService &im, const QString &peer, const QString &self)
{
    const quint64 connection =
        im.openConnection([](const QString &, const Json &) {}, QStringLiteral("bench probe"));
    Json login = Json::object();
    login["sdk_app_id"] = im.config().sdkAppId;
    login["user_id"] = peer.toStdString();
    login["user_sig"] = im.issueUserSig(peer, 1h).toStdString();
    QString id;
    if (im.handle(connection, QStringLiteral("login"), login).code == 0) {
        Json params = Json::object();
        params["conversation_type"] = V2TIM_C2C;
        params["target"] = self.toStdString();
        params["count"] = 1;
        const SimReply reply =
            im.handle(connection, QStringLiteral("getHistoryMessageList"), params);
        const Json &list = reply.data["message_list"];
        if (reply.code == 0 && list.is_array() && !list.empty())
            id = QString::fromStdString(list[0][imkeys::message::msgId].get<std::string>());
    }
    im.closeConnection(connection);
    return id;
}

std::optional<Service> startService(const QString &dataDir)
{
    Service s;
    standin::StandinConfig config;
    config.dataDir = dataDir;
    config.reset = true;
    config.testMode = true;
    config.seedChats = true;
    config.console = [](const QString &) {};
    s.server = std::make_unique<standin::StandinServer>(std::move(config));
    if (s.server->listen(0) == 0)
        return std::nullopt;
    const auto tokens = signIn(*s.server, kSelfPhone);
    const auto self = s.server->world().users.byPhone(kSelfPhone);
    const auto peer = s.server->world().users.byPhone(standin::kDemoMaplePhone);
    if (!tokens || !self || !peer)
        return std::nullopt;
    s.tokens = *tokens;
    s.peerImUserId = peer->imUserId;
    s.newestMessageId = newestMessageId(s.server->imService(), peer->imUserId, self->imUserId);
    if (s.newestMessageId.isEmpty())
        return std::nullopt;
    return s;
}

// SORVANE_BENCH_TRACE=2: every gap of 3 ms or more between two events the
// application delivers, with the event before it (what took the time, or
// the loop waiting).
class EventGaps : public QObject
{
public:
    EventGaps() { qApp->installEventFilter(this); }
    ~EventGaps() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const double now = nowMs();
        if (m_last > 0 && now - m_last >= 3)
            std::fprintf(stderr, "  %9.3f  gap %6.2f ms after %s (%d) to %s\n", now, now - m_last,
                         qPrintable(m_lastWhat), m_lastType, watched->metaObject()->className());
        m_last = now;
        m_lastWhat = QString::fromLatin1(watched->metaObject()->className()) + QLatin1Char(' ') +
                     watched->objectName();
        m_lastType = int(event->type());
        return QObject::eventFilter(watched, event);
    }

private:
    double m_last = -1;
    QString m_lastWhat;
    int m_lastType = 0;
};

// Stops the clock at the end of the first paint of the timeline that shows
// the chat's newest message with its row's bottom edge in view.
class NewestFramePaint : public QObject
{
public:
    NewestFramePaint(ConversationMessageTimeline *timeline, QString newestId, QEventLoop *loop)
        : m_timeline(timeline)
        , m_newestId(std::move(newestId))
        , m_loop(loop)
    {
        timeline->viewport()->installEventFilter(this);
    }

    std::optional<double> paintedAtMs() const { return m_paintedAtMs; }
    int paintsBefore() const { return m_paintsBefore; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_painting || m_paintedAtMs)
            return QObject::eventFilter(watched, event);
        if (!showsNewest()) {
            ++m_paintsBefore;
            if (qEnvironmentVariableIsSet("SORVANE_BENCH_TRACE"))
                trace();
            return QObject::eventFilter(watched, event);
        }
        // Paint now, inside this same paint pass, so the clock stops after it.
        m_painting = true;
        QCoreApplication::sendEvent(watched, event);
        m_painting = false;
        m_paintedAtMs = nowMs();
        m_loop->quit();
        return true;
    }

private:
    void trace() const
    {
        const int count = m_timeline->count();
        const bool newest =
            count > 0 &&
            m_timeline->timelineModel()->messageAt(count - 1)->providerMessageId == m_newestId;
        std::fprintf(stderr, "  %7.3f  paint: %d rows, newest last: %d, its bottom %d of %d\n",
                     nowMs(), count, int(newest),
                     count > 0 ? m_timeline->rowRect(count - 1).bottom() : -1,
                     m_timeline->viewport()->height());
    }

    bool showsNewest() const
    {
        const int count = m_timeline->count();
        if (count == 0)
            return false;
        const ImMessagePtr &last = m_timeline->timelineModel()->messageAt(count - 1);
        if (!last || last->providerMessageId != m_newestId)
            return false;
        const QRect row = m_timeline->rowRect(count - 1);
        return row.bottom() >= 0 && row.bottom() < m_timeline->viewport()->height();
    }

    ConversationMessageTimeline *m_timeline;
    QString m_newestId;
    QEventLoop *m_loop;
    bool m_painting = false;
    std::optional<double> m_paintedAtMs;
    int m_paintsBefore = 0;
};

// One start of the app on a profile: the engine with its plug-ins, the
// container as the module root joins it, signed in with the session, the IM
// SDK on the in-process service.
class Client
{
public:
    Client(Service &service, Profile &profile, ChatReadCacheMode mode)
        : m_service(service)
    {
        profile.enter();
        m_engine = std::make_unique<EngineHost>();
        registerGeneratedPlugins(*m_engine->pluginRegistry());
        m_keychain.install(m_engine->messenger());
        m_keychain.use(&profile.keychain);
        EngineHost &engine = *m_engine;
        std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
        // The SDK holds the clock by reference: the deleter keeps it.
        std::shared_ptr<V2TIMManager> sdk(
            createInProcessImSdk(service.server->imService(), *clock, QStringLiteral("desktop"))
                .release(),
            [clock](V2TIMManager *manager) { delete manager; });
        m_sdk = sdk;
        std::vector<Override> overrides{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            platformLogProvider.overrideWithValue(engine.log()),
            appLifecycleProvider.overrideWithValue(engine.lifecycle()),
            clockProvider.overrideWithValue(clock),
            apiBaseUrlProvider.overrideWithValue(service.server->apiBaseUrl()),
            sessionPersistenceProvider.overrideWithValue(
                std::static_pointer_cast<SessionPersistence>(
                    std::make_shared<MemorySessionPersistence>())),
            initialAuthTokensProvider.overrideWithValue(
                std::optional<AuthTokenSnapshot>(service.tokens)),
            imSdkManagerProvider.overrideWithValue(sdk),
            chatReadCacheModeProvider.overrideWithValue(mode),
        };
        for (Override &part : appWiring())
            overrides.push_back(std::move(part));
        m_container = std::make_unique<ProviderContainer>(std::move(overrides));
        m_window = std::make_unique<ProviderScope>(*m_container);
        m_window->resize(kWindowSize);
        m_window->show();
    }

    // Signs the IM connection in and waits for the chat read cache to be bound.
    bool connect()
    {
        try {
            QCoro::waitFor(m_container->read(preferencesProvider).open());
            QCoro::waitFor(
                m_container->read(imConnectionStateProvider.notifier()).ensureConnected());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "IM connection failed: %s\n", e.what());
            return false;
        }
        const auto cache = m_container->read(chatReadCacheProvider);
        if (m_container->read(chatReadCacheModeProvider) == ChatReadCacheMode::Enabled &&
            !runUntil([&] { return cache && cache->isAvailable(); })) {
            std::fprintf(stderr, "the chat read cache was not bound\n");
            return false;
        }
        return true;
    }

    // Opens the chat, times it, closes it; nothing when the newest frame never came.
    std::optional<double> open()
    {
        const QString location =
            AppRoutes::c2cConversationPath(m_service.peerImUserId, QStringLiteral("林间晚风"));
        QEventLoop loop;
        std::optional<EventGaps> gaps;
        if (qEnvironmentVariable("SORVANE_BENCH_TRACE") == QLatin1String("2"))
            gaps.emplace();
        const double startedAt = nowMs();
        auto *page = new ConversationPage(
            *m_container, ConversationPageArgs::fromRoute(QStringLiteral("c2c"),
                                                          m_service.peerImUserId, location));
        NewestFramePaint probe(page->timeline(), m_service.newestMessageId, &loop);
        // SORVANE_BENCH_TRACE=1: when the page's state changed and what it held.
        if (qEnvironmentVariableIsSet("SORVANE_BENCH_TRACE")) {
            QObject::connect(page->state(), &ConversationPageState::changed, page, [page] {
                const ConversationPageState *state = page->state();
                std::fprintf(stderr, "  %7.3f  state: %lld messages%s%s\n", nowMs(),
                             qint64(state->messages().size()), state->loading() ? ", loading" : "",
                             state->snapshotShown() ? ", snapshot" : "");
            });
        }
        m_window->setChild(page);
        QTimer::singleShot(15s, &loop, &QEventLoop::quit);
        loop.exec();
        gaps.reset();
        const std::optional<double> painted = probe.paintedAtMs();
        if (qEnvironmentVariableIsSet("SORVANE_BENCH_TRACE"))
            std::fprintf(stderr, "  %7.3f  started, %7.3f  newest painted\n", startedAt,
                         painted.value_or(-1));
        if (!painted) {
            std::fprintf(stderr, "no frame showed the newest message (%d rows, %d paints)\n",
                         page->timeline()->count(), probe.paintsBefore());
        }
        // What the open started in the background (cache writes, read reports)
        // ends before the page goes, as it would while a user reads.
        runUntil([] { return false; }, 300ms);
        m_window->setChild(nullptr);
        runUntil([] { return false; }, 100ms);
        if (!painted)
            return std::nullopt;
        return *painted - startedAt;
    }

    // What the chat read cache holds of the chat: its newest 30 at most.
    QList<ImMessagePtr> cached()
    {
        const auto cache = m_container->read(chatReadCacheProvider);
        if (!cache || !cache->isAvailable())
            return {};
        const ImConversationKey key{ImConversationKind::c2c, m_service.peerImUserId};
        try {
            return QCoro::waitFor(cache->read(key, nullptr, 30));
        } catch (...) {
            return {};
        }
    }

    bool cacheHoldsChat()
    {
        const QList<ImMessagePtr> held = cached();
        return !held.isEmpty() && held.last()->providerMessageId == m_service.newestMessageId;
    }

    // Ends this start of the app; waits until its IM SDK has signed out and
    // gone, so the next start logs in afresh.
    bool stop()
    {
        m_window.reset();
        m_container.reset();
        const bool gone = runUntil([this] { return m_sdk.expired(); });
        m_engine.reset();
        return gone;
    }

    ~Client() { stop(); }

private:
    Service &m_service;
    std::unique_ptr<EngineHost> m_engine;
    MemoryKeychain m_keychain;
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<ProviderScope> m_window;
    std::weak_ptr<V2TIMManager> m_sdk;
};

struct Series
{
    const char *name;
    bool targeted;
    std::vector<double> values;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void report(const Series &s)
{
    if (s.values.empty()) {
        std::printf("%-52s no figure (every run failed)\n", s.name);
        return;
    }
    const double mid = median(s.values);
    const double worst = *std::max_element(s.values.begin(), s.values.end());
    if (s.targeted)
        std::printf("%-52s median %8.2f ms, max %8.2f ms  (target < %.0f ms) %s\n", s.name, mid,
                    worst, kTargetMs, mid < kTargetMs ? "ok" : "OVER");
    else
        std::printf("%-52s median %8.2f ms, max %8.2f ms\n", s.name, mid, worst);
}

} // namespace

int main(int argc, char **argv)
{
    // A private home: nothing of the user's own settings, cache or keyring.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    setenv("HOME", qPrintable(home.path()), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Sorvane"));
    OrvatTheme::apply(OrvatTheme::light(), app);

    std::optional<Service> service = startService(home.filePath(QStringLiteral("standin")));
    if (!service) {
        std::fprintf(stderr, "the stand-in did not start or the sign-in failed\n");
        return 1;
    }

    Series cold{"open, cache on, cold (first open after sign-in)", true, {}};
    Series reopened{"open, cache on, warm (opened again)", true, {}};
    Series restarted{"open, cache on, warm (app restarted on the profile)", true, {}};
    Series offFirst{"open, cache off (first open after sign-in)", false, {}};
    Series offAgain{"open, cache off (opened again)", false, {}};
    const auto add = [](Series &series, std::optional<double> value) {
        if (value)
            series.values.push_back(*value);
        return value.has_value();
    };

    for (int run = 1; run <= kRuns; ++run) {
        Profile on{home.filePath(QStringLiteral("on-%1").arg(run)), {}};
        {
            Client client(*service, on, ChatReadCacheMode::Enabled);
            if (!client.connect())
                return 1;
            const qsizetype before = client.cached().size();
            if (before > 0)
                std::printf("run %d: the cache already held %lld messages of the chat\n", run,
                            qint64(before));
            add(cold, client.open());
            if (!runUntil([&] { return client.cacheHoldsChat(); }, 5s))
                std::fprintf(stderr, "run %d: the cache does not hold the chat after an open\n",
                             run);
            add(reopened, client.open());
            if (!client.stop())
                std::fprintf(stderr, "run %d: the IM SDK did not go\n", run);
        }
        {
            Client client(*service, on, ChatReadCacheMode::Enabled);
            if (!client.connect())
                return 1;
            add(restarted, client.open());
        }

        Profile off{home.filePath(QStringLiteral("off-%1").arg(run)), {}};
        {
            Client client(*service, off, ChatReadCacheMode::Disabled);
            if (!client.connect())
                return 1;
            add(offFirst, client.open());
            add(offAgain, client.open());
        }
        std::printf("run %d: cold %.1f, reopened %.1f, restarted %.1f, off %.1f / %.1f ms\n", run,
                    cold.values.empty() ? -1 : cold.values.back(),
                    reopened.values.empty() ? -1 : reopened.values.back(),
                    restarted.values.empty() ? -1 : restarted.values.back(),
                    offFirst.values.empty() ? -1 : offFirst.values.back(),
                    offAgain.values.empty() ? -1 : offAgain.values.back());
        std::fflush(stdout);
    }

    std::printf("opening the 10 000-message chat, creation of the page to the first frame "
                "showing its newest message (%d runs):\n",
                kRuns);
    for (const Series *s : {&cold, &reopened, &restarted, &offFirst, &offAgain})
        report(*s);
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("load average %.1f on %ld cores\n", load[0], sysconf(_SC_NPROCESSORS_ONLN));
    return 0;
}
