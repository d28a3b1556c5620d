/*
 * Builds a group capture coordinator in a provider container with scripted collaborators, so that
 * a test can push signals and see what was posted, journalled or dropped. The container is made on
 * first use, so platformParts has to be set before any call that reaches container(). From then on
 * a pushed signal runs from the scripted stream to the coordinator, and push() returns once that
 * has gone idle. Results are read back from the fake server, the journal and the engine's log.
 * Clock, server, source and journal belong to the world, not the container, so they keep their
 * contents across restart().
 */
#pragma once

#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/capture/group_capture_coordinator.h"
#include "app/session/session_store.h"
#include "engine/app_lifecycle.h"
#include "framework/async/virtual_clock.h"
#include "framework/plugins/platform_exception.h"
#include "framework/time/iso_date_time.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

namespace orvat::test {

// A signal source a test drives: signals pushed by hand, a scripted state
// answer, and a record of the monitoring switches.
class ScriptedCaptureSignals final : public ScreenCaptureSignalSource
{
public:
    Stream<ScreenCaptureSignal> watchSignals() override { return stream.stream(); }
    // The current answer is copied into the coroutine, so changing `state` later does not alter a
    // task already handed out. A scripted failure is thrown inside the coroutine and therefore
    // reaches whoever awaits the task, not the caller of getState().
    QCoro::Task<std::optional<ScreenCaptureSignal>> getState() override
    {
        return answer(state, failState);
    }
    QCoro::Task<> setMonitoringEnabled(bool enabled) override
    {
        // Recorded before the task is returned, so the order of the list is the order of the
        // calls, repeats included.
        monitoring.append(enabled);
        return nothing();
    }

    StreamController<ScreenCaptureSignal> stream;
    std::optional<ScreenCaptureSignal> state;
    bool failState = false;
    QList<bool> monitoring;

private:
    static QCoro::Task<std::optional<ScreenCaptureSignal>>
    answer(std::optional<ScreenCaptureSignal> state, bool fail)
    {
        if (fail)
            throw PlatformException(QStringLiteral("failure"), QStringLiteral("detector broke"));
        co_return state;
    }
    static QCoro::Task<> nothing() { co_return; }
};

// The journal slot in memory, with failures a test can switch on.
class ScriptedCaptureJournal final : public GroupCapturePersistence
{
public:
    QCoro::Task<std::optional<QString>> readQueue() override { return read(this); }
    QCoro::Task<> writeQueue(QString value) override { return write(this, std::move(value)); }
    QCoro::Task<> clearQueue() override { return clear(this); }

    // The client event ids of the stored document, oldest first.
    QStringList eventIds() const
    {
        QStringList ids;
        // An empty slot, text that does not parse and a document without "events" all give an
        // empty list. An event without an id still adds an empty string, so the length matches the
        // number of stored events.
        const auto document = text ? tryParseJson(text->toUtf8()) : std::nullopt;
        if (!document || !document->contains("events"))
            return ids;
        for (const Json &event : document->at("events"))
            ids.append(toQString(event.value("client_event_id", std::string())));
        return ids;
    }

    // Empty means that nothing is stored. A test can fill it before the first container() call to
    // start with a journal left by an earlier session.
    std::optional<QString> text;
    bool failRead = false;
    bool failWrites = false;
    // Counts successful writes only, since a scripted failure throws before the increment.
    int writes = 0;
    int clears = 0;

private:
    // The coroutines take the journal by pointer and read its switches when they run, so the
    // journal has to outlive their tasks.
    static QCoro::Task<std::optional<QString>> read(ScriptedCaptureJournal *self)
    {
        if (self->failRead)
            throw PlatformException(QStringLiteral("failure"), QStringLiteral("read failed"));
        co_return self->text;
    }
    static QCoro::Task<> write(ScriptedCaptureJournal *self, QString value)
    {
        // A failed write leaves the previous document in place, as a full disk would.
        if (self->failWrites)
            throw PlatformException(QStringLiteral("failure"), QStringLiteral("disk full"));
        self->text = value;
        ++self->writes;
        co_return;
    }
    // Neither failure switch applies here: clearing succeeds even while reads or writes fail.
    static QCoro::Task<> clear(ScriptedCaptureJournal *self)
    {
        self->text.reset();
        ++self->clears;
        co_return;
    }
};

inline const QString kEventsPath = QStringLiteral("/api/v1/chat-groups/7/capture-events");
inline const QString kContextPath = QStringLiteral("/api/v1/chat-groups/7/capture-context");

// Agrees with the group that openGroup() prepares: id 7 and "@TGS#7". The two parameters let a
// test choose a shorter lifetime or a smaller queue than 600 seconds and 100 events.
inline nlohmann::json contextJson(int ttlSeconds = 600, int maxEvents = 100)
{
    return {{"enabled", true},
            {"chat_group_id", 7},
            {"provider_group_id", "@TGS#7"},
            {"membership_id", "gm_7_42"},
            {"im_group_binding_id", "gb_7"},
            {"trusted_sender_accounts", {"notice_bot"}},
            {"queue_ttl_seconds", ttlSeconds},
            {"queue_max_events", maxEvents}};
}

inline FakeReply accepted(const RecordedRequest &request)
{
    // The client event id is echoed from the request, so one handler can answer any number of
    // different events. A body without the id is answered with an empty one.
    const Json body = request.jsonBody();
    return FakeReply::envelope({{"status", "accepted"},
                                {"event_id", "ce_1"},
                                {"client_event_id", body.value("client_event_id", "")},
                                {"chat_group_id", 7}});
}

inline FakeReply failedWith(int status)
{
    // The envelope code is derived from the status: 503 gives 50301, with null data and 503 itself
    // passed along as the status.
    return FakeReply::envelope(nullptr, status * 100 + 1, QStringLiteral("失败"), status);
}

// The coordinator as the app builds it, against a loopback server on a
// virtual clock, with a scripted signal source and journal, signed in as 42.
struct GroupCaptureWorld
{
    // The context route is registered before a container can exist, so the coordinator finds an
    // answer from its first request on.
    GroupCaptureWorld() { server.on("GET", kContextPath, FakeReply::envelope(contextJson())); }

    ProviderContainer &container()
    {
        if (!m_container) {
            std::vector<Override> overrides{
                engineMessengerProvider.overrideWithValue(engine.messenger()),
                platformLogProvider.overrideWithValue(engine.host().log()),
                apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
                clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                appLifecycleProvider.overrideWithValue(&lifecycle),
                initialAuthTokensProvider.overrideWithValue(std::optional(
                    AuthTokenSnapshot{QStringLiteral("t1"), QStringLiteral("r1"),
                                      QStringLiteral("entry_home"), QStringLiteral("42")})),
            };
            // With platformParts set, these two providers keep their own implementations. The flag
            // is read only while a container is being built, so a change takes effect after
            // restart().
            if (!platformParts) {
                overrides.push_back(groupCapturePersistenceProvider.overrideWithValue(
                    std::shared_ptr<GroupCapturePersistence>(journal)));
                overrides.push_back(screenCaptureSignalsProvider.overrideWithValue(
                    std::shared_ptr<ScreenCaptureSignalSource>(source)));
            }
            // Has to be assigned before settle() below, which calls container() again: the set
            // pointer is what ends that recursion.
            m_container = std::make_unique<ProviderContainer>(std::move(overrides));
            // The subscription keeps the coordinator in use between reads, as a listening part of
            // the app would.
            m_keep = m_container->listen(groupCaptureCoordinatorProvider, [](const auto &) {});
            settle();
        }
        return *m_container;
    }
    std::shared_ptr<GroupCaptureCoordinator> coordinator()
    {
        return container().read(groupCaptureCoordinatorProvider);
    }
    // Ends the app session: the coordinator is disposed with its container.
    void restart()
    {
        // The listener goes before the container it listens to. The next container() call builds a
        // new coordinator over the same journal, server and clock time.
        m_keep = {};
        m_container.reset();
        settleLoop();
    }

    void advance(std::chrono::milliseconds by) { advanceClock(*clock, by); }
    // Lets queued work and network answers (in real time) come to rest.
    void settle() { runTask(container().read(groupCaptureCoordinatorProvider)->whenIdle()); }
    // Leaves the container alone, unlike settle(), which would build a new one right after
    // restart() destroyed the old.
    static void settleLoop()
    {
        waitUntil([] { return true; }, 0);
    }

    void signInAs(const QString &user)
    {
        // Tokens are derived from the user: "43" gets "t-43" and "r-43". They differ from the
        // initial "t1" and "r1" even when user 42 signs in again.
        container()
            .read(sessionStoreProvider.notifier())
            .setSession(QStringLiteral("t-") + user, QStringLiteral("r-") + user,
                        QStringLiteral("entry_home"), user);
        settle();
    }

    // Prepares group 7 and puts its chat on screen.
    GroupCaptureContext openGroup()
    {
        auto context = runTask(coordinator()->prepareContext(7, QStringLiteral("@TGS#7")));
        EXPECT_TRUE(context.has_value());
        // A failed preparation has been reported above, so registration is skipped and a default
        // context returned instead of reading an empty optional. The callback reads `visible` each
        // time it is asked, so a test can hide the chat without registering again.
        if (context)
            coordinator()->registerSurface(QStringLiteral("chat:7"), *context,
                                           [this] { return visible; });
        settle();
        return context.value_or(GroupCaptureContext{});
    }

    QDateTime now() const { return clock->nowUtc(); }
    // Open the group or fetch the coordinator first: until container() has run, no coordinator
    // exists to hear the stream.
    void push(const ScreenCaptureSignal &signal)
    {
        source->stream.add(signal);
        settle();
    }
    ScreenCaptureSignal screenshot(qint64 sequence, QDateTime at = {},
                                   QString platform = QStringLiteral("macos")) const
    {
        ScreenCaptureSignal s;
        s.isScreenshot = true;
        s.platform = platform;
        s.detector = QStringLiteral("test_detector");
        s.nativeSequence = sequence;
        // Without a valid time the signal is stamped with the virtual now; pass `at` for one
        // observed earlier or later.
        s.observedAt = at.isValid() ? at : now();
        return s;
    }
    ScreenCaptureSignal stateSignal(qint64 sequence, ScreenCaptureState state,
                                    QString kind = QStringLiteral("recording")) const
    {
        ScreenCaptureSignal s;
        s.state = state;
        s.captureKind = kind;
        s.platform = QStringLiteral("macos");
        s.detector = QStringLiteral("test_detector");
        s.nativeSequence = sequence;
        s.observedAt = now();
        return s;
    }
    int posts() const { return server.count("POST", kEventsPath); }
    QStringList drops() const
    {
        QStringList reasons;
        // Keeps what follows the prefix, up to the end of the line: "capture_dropped reason=x"
        // gives "x". Other lines of the tag are skipped.
        for (const QString &line : engine.logMessages(QStringLiteral("chat.capture"))) {
            if (line.startsWith(QLatin1String("capture_dropped reason=")))
                reasons.append(line.mid(int(qstrlen("capture_dropped reason="))));
        }
        return reasons;
    }

    TestEngine engine;
    // Declared ahead of the server, whose initialiser takes it.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    AppLifecycle lifecycle;
    std::shared_ptr<ScriptedCaptureSignals> source = std::make_shared<ScriptedCaptureSignals>();
    std::shared_ptr<ScriptedCaptureJournal> journal = std::make_shared<ScriptedCaptureJournal>();
    bool visible = true;
    // The journal channel and the signal source of this desktop instead of
    // the scripted ones.
    bool platformParts = false;

private:
    // Declared last, so that the subscription ends first, then the container, and only then the
    // engine, clock and server its overrides refer to.
    std::unique_ptr<ProviderContainer> m_container;
    ProviderSubscription m_keep;
};

} // namespace orvat::test
