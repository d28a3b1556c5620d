#pragma once

#include "framework/logging/exception_log_text.h"
#include "framework/logging/logger.h"

#include <QString>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace orvat {

// A push stream of values, errors and one end, on the UI thread.
//
//   StreamController<int> events;                      // broadcast by default
//   StreamSubscription sub = events.stream().listen(
//       [](const int &v) { ... }, [](std::exception_ptr e) { ... }, [] { /* done */ });
//   events.add(1); events.addError(std::make_exception_ptr(...)); events.close();
//
// Delivery is synchronous and in order: add() returns after every listener saw
// the value. An event added from inside a listener is delivered after the
// current one has reached everybody, never nested. A broadcast stream gives
// each listener only what is added while it listens. A single-subscription
// stream keeps what is added before its one listener arrives and hands it over
// inside listen(). A failing listener is logged (tag "orvat.async") and the
// others still get the event. Destroying the controller closes the stream.

enum class StreamMode {
    Broadcast,
    SingleSubscription,
};

namespace detail {

class StreamCoreBase
{
public:
    virtual ~StreamCoreBase() = default;
    virtual void cancel(quint64 listenerId) = 0;
};

template <typename T>
class StreamCore final : public StreamCoreBase, public std::enable_shared_from_this<StreamCore<T>>
{
public:
    struct Done
    {
    };
    using Event = std::variant<T, std::exception_ptr, Done>;

    struct Listener
    {
        quint64 id = 0;
        bool active = true;
        std::function<void(const T &)> onData;
        std::function<void(std::exception_ptr)> onError;
        std::function<void()> onDone;
    };

    explicit StreamCore(StreamMode mode)
        : m_mode(mode)
    {}

    StreamMode mode() const { return m_mode; }
    bool isClosed() const { return m_closed; }
    bool hasListener() const
    {
        for (const auto &l : m_listeners) {
            if (l->active)
                return true;
        }
        return false;
    }

    quint64 listen(std::function<void(const T &)> onData,
                   std::function<void(std::exception_ptr)> onError, std::function<void()> onDone)
    {
        if (m_mode == StreamMode::SingleSubscription && m_everListened)
            throw std::logic_error("a single-subscription stream is already listened to");
        const bool first = !hasListener();
        m_everListened = true;
        auto listener = std::make_shared<Listener>();
        listener->id = ++m_nextId;
        listener->onData = std::move(onData);
        listener->onError = std::move(onError);
        listener->onDone = std::move(onDone);
        m_listeners.push_back(listener);
        if (first && m_onListen)
            m_onListen();
        if (m_mode == StreamMode::SingleSubscription) {
            // What was added before anybody listened goes to the one listener now.
            drain();
        } else if (m_closed && !m_delivering) {
            deliverTo(*listener, Event{Done{}});
            listener->active = false;
        }
        return listener->id;
    }

    void cancel(quint64 listenerId) override
    {
        bool removed = false;
        for (auto &l : m_listeners) {
            if (l->id == listenerId && l->active) {
                l->active = false;
                removed = true;
            }
        }
        compact();
        if (removed && !hasListener() && m_onCancel)
            m_onCancel();
    }

    void push(Event event)
    {
        if (m_closed)
            return;
        if (std::holds_alternative<Done>(event))
            m_closed = true;
        m_queue.push_back(std::move(event));
        if (m_mode == StreamMode::SingleSubscription && !m_everListened)
            return; // kept for the listener to come
        drain();
    }

    void setOnListen(std::function<void()> f) { m_onListen = std::move(f); }
    void setOnCancel(std::function<void()> f) { m_onCancel = std::move(f); }

private:
    void drain()
    {
        if (m_delivering)
            return;
        m_delivering = true;
        // The core may lose its last owner while a listener runs (a listener
        // that drops the controller); keep it until the queue is empty.
        auto self = this->shared_from_this();
        while (!m_queue.empty()) {
            Event event = std::move(m_queue.front());
            m_queue.pop_front();
            const auto listeners = m_listeners; // those who listen when the event goes out
            for (const auto &l : listeners) {
                if (l->active)
                    deliverTo(*l, event);
            }
            if (std::holds_alternative<Done>(event)) {
                for (auto &l : m_listeners)
                    l->active = false;
            }
        }
        m_delivering = false;
        compact();
    }

    void deliverTo(Listener &l, const Event &event)
    {
        try {
            if (const T *value = std::get_if<T>(&event)) {
                if (l.onData)
                    l.onData(*value);
            } else if (const auto *error = std::get_if<std::exception_ptr>(&event)) {
                if (l.onError)
                    l.onError(*error);
            } else if (l.onDone) {
                l.onDone();
            }
        } catch (const std::exception &e) {
            Logger().log(
                QStringLiteral("orvat.async"),
                QStringLiteral("stream_listener_failed error=%1").arg(exceptionLogText(e)));
        } catch (...) {
            Logger().log(QStringLiteral("orvat.async"),
                         QStringLiteral("stream_listener_failed error=unknown"));
        }
    }

    void compact()
    {
        if (m_delivering)
            return;
        std::erase_if(m_listeners, [](const auto &l) { return !l->active; });
    }

    StreamMode m_mode;
    bool m_closed = false;
    bool m_delivering = false;
    bool m_everListened = false;
    quint64 m_nextId = 0;
    std::vector<std::shared_ptr<Listener>> m_listeners;
    std::deque<Event> m_queue;
    std::function<void()> m_onListen;
    std::function<void()> m_onCancel;
};

} // namespace detail

// One listener's hold on a stream; cancelling (or destroying) it stops delivery.
class StreamSubscription
{
public:
    StreamSubscription() = default;
    StreamSubscription(std::weak_ptr<detail::StreamCoreBase> core, quint64 id)
        : m_core(std::move(core))
        , m_id(id)
    {}
    StreamSubscription(StreamSubscription &&other) noexcept
        : m_core(std::move(other.m_core))
        , m_id(std::exchange(other.m_id, 0))
    {}
    StreamSubscription &operator=(StreamSubscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_core = std::move(other.m_core);
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    StreamSubscription(const StreamSubscription &) = delete;
    StreamSubscription &operator=(const StreamSubscription &) = delete;
    ~StreamSubscription() { cancel(); }

    void cancel()
    {
        if (auto core = m_core.lock())
            core->cancel(m_id);
        m_core.reset();
        m_id = 0;
    }

private:
    std::weak_ptr<detail::StreamCoreBase> m_core;
    quint64 m_id = 0;
};

template <typename T> class StreamController;

// The listening side of a StreamController; copies share the same stream.
template <typename T> class Stream
{
public:
    Stream() = default;

    StreamSubscription listen(std::function<void(const T &)> onData,
                              std::function<void(std::exception_ptr)> onError = {},
                              std::function<void()> onDone = {}) const
    {
        if (!m_core) {
            // A default-constructed stream is empty: it ends at once.
            if (onDone)
                onDone();
            return {};
        }
        const quint64 id = m_core->listen(std::move(onData), std::move(onError), std::move(onDone));
        return StreamSubscription(m_core, id);
    }

    bool isBroadcast() const { return !m_core || m_core->mode() == StreamMode::Broadcast; }

    // A stream that yields `value` to its one listener, then ends.
    static Stream value(T value)
    {
        auto core = std::make_shared<detail::StreamCore<T>>(StreamMode::SingleSubscription);
        core->push(std::move(value));
        core->push(typename detail::StreamCore<T>::Done{});
        return Stream(core);
    }

    // A stream that fails with `error` for its one listener, then ends.
    static Stream failure(std::exception_ptr error)
    {
        auto core = std::make_shared<detail::StreamCore<T>>(StreamMode::SingleSubscription);
        core->push(std::move(error));
        core->push(typename detail::StreamCore<T>::Done{});
        return Stream(core);
    }

private:
    friend class StreamController<T>;
    explicit Stream(std::shared_ptr<detail::StreamCore<T>> core)
        : m_core(std::move(core))
    {}

    std::shared_ptr<detail::StreamCore<T>> m_core;
};

// The adding side of a stream. Not copyable: one owner adds and closes.
template <typename T> class StreamController
{
public:
    explicit StreamController(StreamMode mode = StreamMode::Broadcast)
        : m_core(std::make_shared<detail::StreamCore<T>>(mode))
    {}
    StreamController(const StreamController &) = delete;
    StreamController &operator=(const StreamController &) = delete;
    ~StreamController() { close(); }

    Stream<T> stream() const { return Stream<T>(m_core); }

    void add(T value) { m_core->push(std::move(value)); }
    void addError(std::exception_ptr error) { m_core->push(std::move(error)); }
    // Ends the stream: listeners get their done callback; later adds are ignored.
    void close() { m_core->push(typename detail::StreamCore<T>::Done{}); }

    bool isClosed() const { return m_core->isClosed(); }
    bool hasListener() const { return m_core->hasListener(); }

    // Called when the first listener arrives and when the last one leaves, so a
    // source can start and stop its work with demand.
    void setOnListen(std::function<void()> callback) { m_core->setOnListen(std::move(callback)); }
    void setOnCancel(std::function<void()> callback) { m_core->setOnCancel(std::move(callback)); }

private:
    std::shared_ptr<detail::StreamCore<T>> m_core;
};

} // namespace orvat
