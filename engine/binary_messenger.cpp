/*
 * Keeps one method handler and one stream handler per channel name and runs them inside the
 * caller's call, while what they send back goes through post(). A listen gives the plug-in a Sink
 * and the listener a subscription that holds the same Sink, so a cancel can silence events already
 * queued.
 */
#include "binary_messenger.h"

#include <QPointer>
#include <QTimer>
#include <exception>

namespace orvat {

// Forwards a plug-in's events to one listener, always on a later loop turn.
class BinaryMessenger::Sink final : public EventSink
{
public:
    Sink(BinaryMessenger *messenger, EventCallbacks callbacks)
        : m_messenger(messenger)
        , m_callbacks(std::make_shared<EventCallbacks>(std::move(callbacks)))
    {}

    void success(const QVariant &event) override
    {
        if (!isActive())
            return;
        // The queued work holds the callbacks and the flag, not the Sink, so it may outlive it.
        // The flag is tested again on delivery: an event sent before a cancel but still queued is
        // dropped.
        auto cb = m_callbacks;
        auto alive = m_alive;
        m_messenger->post([cb, alive, event] {
            if (*alive && cb->onEvent)
                cb->onEvent(event);
        });
    }

    void error(const PlatformError &error) override
    {
        if (!isActive())
            return;
        auto cb = m_callbacks;
        auto alive = m_alive;
        m_messenger->post([cb, alive, error] {
            if (*alive && cb->onError)
                cb->onError(error);
        });
    }

    void endOfStream() override
    {
        if (!isActive())
            return;
        auto cb = m_callbacks;
        auto alive = m_alive;
        // Refuses later sends at once, while events already queued still arrive because they test
        // only the alive flag: success, endOfStream, success gives one onEvent and one onDone.
        m_ended = true;
        m_messenger->post([cb, alive] {
            if (*alive && cb->onDone)
                cb->onDone();
        });
    }

    bool isActive() const override { return *m_alive && !m_ended && m_messenger; }

    void detach() { *m_alive = false; }

private:
    QPointer<BinaryMessenger> m_messenger;
    std::shared_ptr<EventCallbacks> m_callbacks;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_ended = false;
};

BinaryMessenger::BinaryMessenger(QObject *parent)
    : QObject(parent)
{}

BinaryMessenger::~BinaryMessenger() = default;

void BinaryMessenger::post(std::function<void()> work)
{
    // With the messenger as context, work still queued when it is destroyed never runs.
    QTimer::singleShot(0, this, std::move(work));
}

void BinaryMessenger::setMethodHandler(const QString &channel, MethodHandler handler)
{
    if (handler)
        m_methodHandlers.insert(channel, std::move(handler));
    else
        m_methodHandlers.remove(channel);
}

bool BinaryMessenger::hasMethodHandler(const QString &channel) const
{
    return m_methodHandlers.contains(channel);
}

void BinaryMessenger::invokeMethod(const QString &channel, const MethodCall &call,
                                   ResultCallback done)
{
    // Copies of `deliver` share this one callback.
    auto shared = std::make_shared<ResultCallback>(std::move(done));
    QPointer<BinaryMessenger> self(this);
    auto deliver = [self, shared](MethodResult result) {
        // A plug-in may answer after the messenger is gone; that answer is dropped.
        if (!self)
            return;
        self->post([shared, result = std::move(result)]() mutable {
            if (*shared)
                (*shared)(std::move(result));
        });
    };

    const auto it = m_methodHandlers.constFind(channel);
    if (it == m_methodHandlers.constEnd()) {
        deliver(MethodResult::missingPlugin(channel, call.method));
        return;
    }
    // Copy: the handler may replace itself while it runs.
    MethodHandler handler = it.value();
    MethodReply reply(deliver);
    // A plug-in's exception must not unwind into the caller, which is waiting
    // for an answer: it becomes the answer.
    try {
        handler(call, reply);
    } catch (const std::exception &e) {
        reply.error(QStringLiteral("failure"), QString::fromUtf8(e.what()));
    } catch (...) {
        reply.error(QStringLiteral("failure"), QStringLiteral("the plug-in failed"));
    }
}

void BinaryMessenger::setStreamHandler(const QString &channel, StreamHandler handler)
{
    // A handler without onListen clears the channel, even if it has onCancel.
    if (handler.onListen)
        m_streamHandlers.insert(channel, std::move(handler));
    else
        m_streamHandlers.remove(channel);
}

bool BinaryMessenger::hasStreamHandler(const QString &channel) const
{
    return m_streamHandlers.contains(channel);
}

EventSubscription BinaryMessenger::listen(const QString &channel, const QVariant &arguments,
                                          EventCallbacks callbacks)
{
    const auto it = m_streamHandlers.constFind(channel);
    if (it == m_streamHandlers.constEnd()) {
        // A missing handler is reported through onError alone; no onDone follows, unlike a refusal
        // below.
        auto onError = callbacks.onError;
        const auto missing = MethodResult::missingPlugin(channel, QStringLiteral("listen")).error();
        post([onError, missing] {
            if (onError)
                onError(missing);
        });
        return {};
    }

    // Copied because onListen may replace or remove this channel's handler while it runs.
    StreamHandler handler = it.value();
    auto sink = std::make_shared<Sink>(this, std::move(callbacks));
    if (auto refused = handler.onListen(arguments, sink)) {
        // The error must go first, since the sink drops whatever follows endOfStream(). The
        // listener gets both onError and onDone, and the empty subscription has nothing to cancel.
        sink->error(*refused);
        sink->endOfStream();
        return {};
    }

    QPointer<BinaryMessenger> self(this);
    return EventSubscription([self, channel, arguments, sink] {
        // Read before detach(), which makes isActive() false. A stream the plug-in has already
        // ended gets no onCancel.
        const bool wasActive = sink->isActive();
        sink->detach();
        if (!self || !wasActive)
            return;
        // Looked up at cancel time, so a handler removed since the listen is not called.
        const auto h = self->m_streamHandlers.constFind(channel);
        if (h != self->m_streamHandlers.constEnd() && h->onCancel)
            h->onCancel(arguments);
    });
}

} // namespace orvat
