#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvat::test {

// How a call on a plug-in channel ended, and how long the answer took.
struct PluginAnswer
{
    MethodResult result;
    std::chrono::milliseconds elapsed{0};

    bool isSuccess() const { return result.isSuccess(); }
    const QVariant &value() const { return result.value(); }
    QString errorCode() const { return result.error().code; }
};

// Calls `method` and runs the event loop until the plug-in answers. `limit`
// only guards against a hung test; an answer that comes never waits for it,
// so it is generous enough for a sanitizer build under load.
inline PluginAnswer callPlugin(BinaryMessenger *messenger, const QString &channel,
                               const QString &method, const QVariant &arguments = {},
                               std::chrono::milliseconds limit = std::chrono::seconds(90))
{
    std::optional<MethodResult> result;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    messenger->invokeMethod(channel, MethodCall{method, arguments}, [&](MethodResult r) {
        result = std::move(r);
        loop.quit();
    });
    if (!result) {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(limit);
        loop.exec();
    }
    if (!result)
        throw std::runtime_error("the plug-in did not answer " + method.toStdString());
    return {*result, std::chrono::milliseconds(clock.elapsed())};
}

// A call whose answer waits on the user (a dialog stays open until the test
// answers it): started here, answered into `result` whenever it comes.
class PendingCall
{
public:
    PendingCall(BinaryMessenger *messenger, const QString &channel, const QString &method,
                const QVariant &arguments)
    {
        // The answer may come after this object has gone (a plug-in torn down).
        messenger->invokeMethod(channel, MethodCall{method, arguments},
                                [state = m_result](MethodResult r) { *state = std::move(r); });
    }

    bool waitForAnswer()
    {
        return waitUntil([this] { return m_result->has_value(); });
    }
    const std::optional<MethodResult> &result() const { return *m_result; }

private:
    std::shared_ptr<std::optional<MethodResult>> m_result =
        std::make_shared<std::optional<MethodResult>>();
};

// Collects the events of one event channel.
class EventRecorder
{
public:
    EventRecorder(BinaryMessenger *messenger, const QString &channel)
    {
        EventCallbacks callbacks;
        callbacks.onEvent = [this](const QVariant &event) {
            events.append(event);
            if (m_loop)
                m_loop->quit();
        };
        callbacks.onError = [this](const PlatformError &error) {
            errors.append(error.code);
            if (m_loop)
                m_loop->quit();
        };
        m_subscription = EventChannel(messenger, channel).listen({}, std::move(callbacks));
    }

    // Runs the event loop until `count` events have come; false when the guard ends it.
    bool waitForEvents(int count, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        QEventLoop loop;
        m_loop = &loop;
        QTimer guard;
        guard.setSingleShot(true);
        bool timedOut = false;
        QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        guard.start(limit);
        while (events.size() < count && !timedOut)
            loop.exec();
        m_loop = nullptr;
        return events.size() >= count;
    }

    void cancel() { m_subscription.cancel(); }

    QVariantList events;
    QStringList errors;

private:
    EventSubscription m_subscription;
    QEventLoop *m_loop = nullptr;
};

} // namespace orvat::test
