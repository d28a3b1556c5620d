/*
 * Gives a test everything a conversation page needs: virtual time, a fake IM client, a loopback
 * REST server and optional caches, joined in one provider container. The container is made on
 * first use, normally by opening a page, and reads several of the world's public fields at that
 * moment, so tests set those first. From then on a test emits events or releases held calls, moves
 * the clock, drains the event loop and looks at the page. The clock is shared by the fakes and the
 * network client, so their waits pass only when a test advances it. Small helpers build messages
 * and times with fixed values.
 */
#pragma once

#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client_provider.h"
#include "app/api/im/chat_read_cache.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/im/payload/im_content_share.h"
#include "app/services/chat_cache/chat_read_cache_provider.h"
#include "app/services/im/conversations/im_conversations_providers.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "app/viewmodels/conversation/conversation_page_state.h"
#include "engine/app_lifecycle.h"
#include "framework/async/clock.h"
#include "framework/async/shared_task.h"
#include "framework/async/spawn.h"
#include "scripted_chat_client.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_quiet.h"
#include "tests/app/services/im/im_test_world.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QTimeZone>
#include <algorithm>

namespace orvat::test {

// An in-memory chat read cache: what it holds is what a test put there.
class MemoryChatReadCache final : public ChatReadCache
{
public:
    // put() appends without sorting or removing duplicates, and the clearing methods below leave
    // the list alone. Only a test or put() changes what is held.
    QList<ImMessagePtr> stored;
    QList<ImGroupReadReceipt> storedReceipts;
    // Answers both isReadyToBind() and isAvailable(), so the two cannot differ in a test.
    bool available = true;
    QList<QString> reads; // "<key>#<before id>#<limit>"
    // Every read answers after this much of `clock`'s time.
    Clock *clock = nullptr;
    // With zero delay or no clock, read() answers without suspending. Setting only one of the two
    // has no effect.
    std::chrono::milliseconds readDelay{0};

    qint64 generation() const override { return 1; }
    void put(const QList<ImMessagePtr> &messages) override { stored += messages; }
    // Events are dropped, so a message or receipt that arrives live does not turn up in later
    // reads by this route.
    void event(const ImEvent &) override {}
    QCoro::Task<> clearBefore(ImConversationKey, QDateTime) override { co_return; }
    bool isReadyToBind() const override { return available; }
    QCoro::Task<> bind(ImSession) override { co_return; }
    bool isAvailable() const override { return available; }
    QCoro::Task<QList<ImMessagePtr>> read(ImConversationKey key, ImMessagePtr before,
                                          int limit) override
    {
        // The read is logged before the delay, so a test can see that it was asked for while the
        // answer is still pending. Without a `before` message the middle part is empty, as in
        // "<key>##20".
        reads.append(key.value() + QLatin1Char('#') +
                     (before ? before->providerMessageId : QString()) + QLatin1Char('#') +
                     QString::number(limit));
        if (clock && readDelay.count() > 0)
            co_await clock->sleep(readDelay);
        QList<ImMessagePtr> older;
        // The list is searched after the delay, so messages stored while the read was waiting are
        // part of the answer.
        for (const ImMessagePtr &m : std::as_const(stored)) {
            if (m->conversationKey.value() != key.value())
                continue;
            // The comparison is strict: the `before` message itself and others sent at the same
            // moment are left out. With `before` at minute 3, messages of minutes 1 and 2 qualify.
            if (before && !(m->sentAt < before->sentAt))
                continue;
            older.append(m);
        }
        // Messages sent at the same time keep the order in which they were stored.
        std::stable_sort(older.begin(), older.end(),
                         [](const auto &a, const auto &b) { return a->sentAt < b->sentAt; });
        // Returns the newest `limit` messages, oldest first. Five matches with a limit of 2 start
        // at index 3, while one match would give -1, which is raised to 0.
        co_return older.mid(std::max<qsizetype>(0, older.size() - limit));
    }
    QCoro::Task<QList<ImGroupReadReceipt>> receipts(ImConversationKey) override
    {
        // The key is ignored: every conversation gets the same receipts, so a test stores only
        // those it wants returned.
        co_return storedReceipts;
    }
    QCoro::Task<> clear(ImConversationKey) override { co_return; }
    QCoro::Task<> deleteMessage(ImConversationKey, QString) override { co_return; }
    Stream<ImConversationKey> changes() const override { return m_changes.stream(); }
    // Only signals that a conversation changed. A test that wants new content to be read updates
    // `stored` first.
    void announce(const ImConversationKey &key) { m_changes.add(key); }

private:
    StreamController<ImConversationKey> m_changes;
};

inline QDateTime minuteOf(int minute)
{
    // Minutes count from 10:00 UTC on a fixed day, so 5 gives 10:05 and 75 gives 11:15. UTC keeps
    // the result independent of the machine's time zone.
    return QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC).addSecs(minute * 60);
}

inline ImMessagePtr chatMessage(const ImConversationKey &key, const QString &id, int minute,
                                bool mine = false, const QString &text = QStringLiteral("hi"))
{
    ImMessage m;
    m.providerMessageId = id;
    m.conversationKey = key;
    // For a message that is not the user's own, the sender is the conversation's target. In a
    // private chat that is the peer, but in a group it is the group's own id.
    m.senderImUserId = mine ? QStringLiteral("u42") : key.targetId;
    m.text = text;
    m.sentAt = minuteOf(minute);
    m.mine = mine;
    return makeImMessage(std::move(m));
}

inline nlohmann::json groupDetailJson(qint64 id, const QString &imGroupId)
{
    // `imGroupId` should equal the target id of the conversation being opened, so that the REST
    // group and the IM group are the same one.
    return {{"id", id},
            {"name", "读书会"},
            {"status", "active"},
            {"member_count", 3},
            {"provider_group_id", imGroupId.toStdString()},
            {"can_enter_chat", true},
            {"membership", {{"status", "active"}, {"role", "member"}}}};
}

// A signed-in account on a virtual clock with the fake IM client (behind the
// scripted history and sends), a loopback REST service, the C2C guards
// synchronised on demand and, when a test asks, the read and display caches.
class ConversationPageWorld
{
public:
    ConversationPageWorld()
    {
        // The members, including the engine and the server, are ready when this body runs. The app
        // is put in the foreground before any container or page exists.
        engine.host().lifecycle()->moveTo(AppLifecycleState::Resumed);
        server.on("GET", QStringLiteral("/api/v1/me/c2c_send_authorizations/peer"),
                  FakeReply::envelope({{"can_send", true}}));
    }
    ~ConversationPageWorld()
    {
        // Held waits are released first so that suspended work can finish while the container,
        // clock and fakes are still alive. The pages go next, since they were built on the
        // container.
        releaseGuardSyncs();
        fake->releaseHung();
        pages.clear();
        drainEvents();
        // Waits the IM connection left running (a transport wait that polls the
        // clock) end here, not suspended for good once the clock is gone.
        advance(std::chrono::minutes(1));
        drainEvents();
    }

    // Declared first because the server and the fakes below take it in their initialisers, and
    // members are initialised in declaration order.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    TestEngine engine;
    FakeRestServer server{clock};
    FakeSession restSession{tokensOf("t", "r")};
    std::shared_ptr<ScriptedImSessions> sessions = std::make_shared<ScriptedImSessions>(clock);
    std::shared_ptr<FakeImChatClient> fake = std::make_shared<FakeImChatClient>(clock);
    std::shared_ptr<ScriptedChatClient> client = std::make_shared<ScriptedChatClient>(fake);
    std::shared_ptr<MemoryChatReadCache> readCache;
    bool displayCache = false;
    // The app's encrypted read cache instead of `readCache`, wired as the
    // module root wires it (share cards kept, ended chats cleared).
    bool encryptedCache = false;
    // Whether the guard synchronisation ends by marking the guards ready.
    bool guardSyncSucceeds = true;
    // Counts synchronisations when they start, so one that is held is already included.
    int guardSyncs = 0;
    // Whether a guard synchronisation waits for releaseGuardSyncs().
    bool holdGuardSyncs = false;
    // Puts a new source in place before completing the old one. Those waiting now go on, while a
    // later synchronisation waits again as long as `holdGuardSyncs` is true. It may also be called
    // when nothing is waiting.
    void releaseGuardSyncs() { std::exchange(m_guardRelease, SharedTaskSource<>()).setDone(); }
    // Each page has its own allocation, so the references handed out by open() stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<ConversationPageState>> pages;
    // The IM preference synchroniser the container hands out.
    std::shared_ptr<ImNotificationPreferenceSync> preferenceSync =
        std::make_shared<NoImNotificationPreferenceSync>();
    // Added to the container's overrides when it is made.
    std::vector<Override> extraOverrides;

    const ImConversationKey peer{ImConversationKind::c2c, QStringLiteral("peer")};
    const ImConversationKey group{ImConversationKind::group, QStringLiteral("@TGS#g1")};

    ProviderContainer &container()
    {
        // Made once and then reused. `encryptedCache`, `displayCache` and `extraOverrides` are
        // read here, so changing them later has no effect until restart() has dropped the
        // container.
        if (!m_container) {
            std::vector<Override> overrides{
                engineMessengerProvider.overrideWithValue(engine.messenger()),
                platformLogProvider.overrideWithValue(engine.host().log()),
                appLifecycleProvider.overrideWithValue(engine.host().lifecycle()),
                sessionPersistenceProvider.overrideWithValue(
                    std::static_pointer_cast<SessionPersistence>(
                        std::make_shared<MemorySessionPersistence>())),
                initialAuthTokensProvider.overrideWithValue(
                    std::optional<AuthTokenSnapshot>(signedInAs(QStringLiteral("42")))),
                imSessionRepositoryProvider.overrideWith(
                    [this](Ref &) -> std::shared_ptr<ImSessionRepository> { return sessions; }),
                clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
                imChatClientProvider.overrideWith(
                    [this](Ref &) -> std::shared_ptr<ImChatClient> { return client; }),
                imNotificationPreferenceSynchronizerProvider.overrideWith(
                    [this](Ref &) { return preferenceSync; }),
                networkClientProvider.overrideWith([this](Ref &) {
                    AppClientOptions options;
                    // The client runs on the world's clock and talks to the loopback server, so
                    // its timing follows advance() and requests go to the scripted routes.
                    options.clock = clock;
                    options.baseUrl = server.baseUrl();
                    return std::make_shared<NetworkClient>(
                        HttpClientFactory::buildAppClient(QStringLiteral("d"), restSession.store(),
                                                          options),
                        nullptr);
                }),
                c2cGuardSynchronizeProvider.overrideWith([this](Ref &) {
                    // The guard check calls back into this world, which lets a test count it, hold
                    // it or make it end without marking the guards ready.
                    return C2cGuardSynchronize([this] { return synchronizeGuards(this); });
                }),
            };
            if (encryptedCache) {
                overrides.push_back(
                    chatReadCacheModeProvider.overrideWithValue(ChatReadCacheMode::Enabled));
                overrides.push_back(chatReadCacheProvider.overrideWith([](Ref &ref) {
                    return std::static_pointer_cast<ChatReadCache>(
                        ref.watch(encryptedChatReadCacheProvider));
                }));
                overrides.push_back(
                    chatCacheShareCodecProvider.overrideWithValue(ChatCacheShareCodec{
                        [](const ImContentShare &share) { return Json(share.toJson()); },
                        [](const Json &json) -> std::shared_ptr<const ImContentShare> {
                            const std::optional<ImContentShare> share =
                                ImContentShare::tryDecode(json);
                            // A share that cannot be decoded becomes a null pointer.
                            return share ? std::make_shared<const ImContentShare>(*share) : nullptr;
                        }}));
                overrides.push_back(chatReadCacheEndedPeersProvider.overrideWith(
                    [](Ref &ref) { return ref.watch(c2cTerminatedPeersProvider); }));
            } else {
                overrides.push_back(chatReadCacheProvider.overrideWith(
                    [this](Ref &) { return std::static_pointer_cast<ChatReadCache>(readCache); }));
            }
            if (displayCache)
                overrides.push_back(
                    primaryPageCacheModeProvider.overrideWithValue(DisplayCacheMode::Enabled));
            overrides.insert(overrides.end(), extraOverrides.begin(), extraOverrides.end());
            m_container = std::make_unique<ProviderContainer>(std::move(overrides));
            // The empty listener keeps the connection state in use for as long as the container
            // lives, whether or not a page is open.
            m_keep = m_container->listen(imConnectionStateProvider, [](const auto &...) {});
        }
        return *m_container;
    }

    // Ends this run's container, as quitting the app does; the next
    // container() is the next start on the same device.
    void restart()
    {
        // Tears down from the outside in: hung calls, pages, the subscription, then the container.
        // The clock, fakes, server and `readCache` stay, so the next start finds what the last one
        // left.
        fake->releaseHung();
        pages.clear();
        drainEvents();
        m_keep = ProviderSubscription();
        m_container.reset();
        drainEvents();
    }

    void setGuardsReady(bool ready)
    {
        // Makes the container if there is none yet, so fields that are read at that point must be
        // set before this call too.
        container().read(c2cGuardSyncReadyProvider.notifier()).setState(ready);
    }

    ConversationPageState &open(ConversationPageArgs args)
    {
        // The returned reference is good until restart() or the world's destructor clears `pages`.
        pages.push_back(std::make_unique<ConversationPageState>(container(), std::move(args)));
        return *pages.back();
    }
    ConversationPageState &openPeer()
    {
        ConversationPageArgs args;
        args.conversation = peer;
        return open(std::move(args));
    }
    // The default id 7 needs a matching group detail route on the server. Passing nullopt opens
    // the group by its IM id alone.
    ConversationPageState &openGroup(std::optional<qint64> chatGroupId = 7)
    {
        ConversationPageArgs args;
        args.conversation = group;
        args.chatGroupId = chatGroupId;
        return open(std::move(args));
    }
    // Runs the event loop (and due virtual timers) until the page's load ended.
    bool settle(ConversationPageState &page)
    {
        // The result is false when the page is still loading once the wait gives up, so callers
        // assert on it.
        return waitUntil([&] {
            drainEvents();
            return !page.loading();
        });
    }
    bool networkQuiet() { return test::networkQuiet(container()); }
    void advance(std::chrono::milliseconds by) { advanceClock(*clock, by); }

private:
    // Static with an explicit pointer, so the coroutine keeps its own copy and does not depend on
    // the lambda that started it.
    static QCoro::Task<> synchronizeGuards(ConversationPageWorld *self)
    {
        ++self->guardSyncs;
        if (self->holdGuardSyncs) {
            // The task is taken from the current source before suspending, so the exchange in
            // releaseGuardSyncs() still completes this waiter.
            SharedTask<> release = self->m_guardRelease.task();
            co_await release;
        }
        // Read after the wait, so a test can still decide the outcome while the synchronisation is
        // held.
        if (self->guardSyncSucceeds)
            self->setGuardsReady(true);
        co_return;
    }

    std::unique_ptr<ProviderContainer> m_container;
    // Declared after the container and so destroyed before it, the same order restart() follows by
    // hand.
    ProviderSubscription m_keep;
    SharedTaskSource<> m_guardRelease;
};

// The texts a page sent as toasts, in order.
class ToastLog : public QObject
{
public:
    explicit ToastLog(ConversationPageState &page)
    {
        // Only toasts sent after this point are recorded, so the log is made before the action
        // under test. With `this` as context, the connection ends together with the log.
        QObject::connect(&page, &ConversationPageState::toast, this,
                         [this](const QString &text) { texts.append(text); });
    }
    QStringList texts;
};

inline QStringList idsOf(const QList<ImMessagePtr> &messages)
{
    // Keeps order and duplicates, so a caller can check positions and also that an id occurs just
    // once.
    QStringList ids;
    for (const ImMessagePtr &m : messages)
        ids.append(m->providerMessageId);
    return ids;
}

} // namespace orvat::test
