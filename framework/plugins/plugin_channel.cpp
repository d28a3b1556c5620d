/*
 * Turns the messenger's callback-style method calls into awaitable tasks. PluginChannel::call()
 * copies its arguments into callOn(), which awaits a CallAwaiter and passes the result to
 * unwrap(), where it becomes a value or an exception. The awaiter and the callback meet in a
 * shared CallState, so either side may go away first.
 */
#include "plugin_channel.h"

#include "engine/binary_messenger.h"
#include "engine/platform_channels.h"
#include "framework/async/later_turn.h"
#include "platform_exception.h"

#include <coroutine>
#include <memory>
#include <optional>

namespace orvat {

namespace {

// Meeting point of one call: the callback puts the result here, and the suspended caller leaves
// its handle here to be resumed.
struct CallState
{
    std::optional<MethodResult> result;
    std::coroutine_handle<> waiting;

    void finish(MethodResult r)
    {
        // The first result wins; a second answer must neither replace it nor resume the caller
        // again.
        if (result)
            return;
        result = std::move(r);
        // The handle is cleared before resuming, so it cannot be used twice. It is empty when the
        // answer comes before the caller has suspended; then the result is only stored.
        if (auto h = std::exchange(waiting, {}))
            h.resume();
    }
};

// Owned by the messenger's copy of the result callback. When the messenger drops
// the callback without calling it (it was destroyed with the answer still
// queued), the caller is resumed on a later turn instead of hanging for ever.
struct Delivery
{
    Delivery(std::shared_ptr<CallState> s, QString c, QString m)
        : state(std::move(s))
        , channel(std::move(c))
        , method(std::move(m))
    {}
    Delivery(const Delivery &) = delete;
    Delivery &operator=(const Delivery &) = delete;

    std::shared_ptr<CallState> state;
    QString channel;
    QString method;

    ~Delivery()
    {
        if (state->result)
            return;
        // Captures the state and a ready-made result rather than this, because the Delivery is
        // gone by the time the later turn runs.
        runOnLaterTurn([s = state, result = MethodResult::missingPlugin(channel, method)] {
            s->finish(result);
        });
    }
};

class CallAwaiter
{
public:
    CallAwaiter(BinaryMessenger *messenger, QString channel, MethodCall call)
        : m_messenger(messenger)
        , m_channel(std::move(channel))
        , m_call(std::move(call))
    {}

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> handle)
    {
        // The callback shares the Delivery, so copies of the callback do not trigger its
        // destructor early; only the last reference going away does.
        auto delivery = std::make_shared<Delivery>(m_state, m_channel, m_call.method);
        m_messenger->invokeMethod(m_channel, m_call, [delivery](MethodResult result) {
            delivery->state->finish(std::move(result));
        });
        // The messenger answers on a later turn; should one ever answer inside
        // the call, carry on without suspending.
        if (m_state->result)
            return false;
        // Reached only without a result, so from here on finish() has to resume the caller.
        m_state->waiting = handle;
        return true;
    }

    // Moves the result out, so an awaiter is good for one co_await only.
    MethodResult await_resume() { return std::move(*m_state->result); }

private:
    BinaryMessenger *m_messenger;
    QString m_channel;
    MethodCall m_call;
    std::shared_ptr<CallState> m_state = std::make_shared<CallState>();
};

// Success returns the value; every other status throws. An Error whose code equals
// kErrorUnavailable becomes PluginUnavailableException with ServiceUnavailable, while one with
// code "failure" stays a plain PlatformException with its details.
QVariant unwrap(const MethodResult &result, const QString &channel, const QString &method)
{
    using Reason = PluginUnavailableException::Reason;
    switch (result.status()) {
    case MethodStatus::Success:
        return result.value();
    case MethodStatus::MissingPlugin:
        throw PluginUnavailableException(Reason::MissingPlugin, channel, method,
                                         result.error().message);
    case MethodStatus::NotImplemented:
        throw PluginUnavailableException(
            Reason::NotImplemented, channel, method,
            QStringLiteral("Method %1 is not implemented on channel %2").arg(method, channel));
    case MethodStatus::Error:
        break;
    }
    const PlatformError &error = result.error();
    if (error.code == QLatin1String(channels::kErrorUnavailable))
        throw PluginUnavailableException(Reason::ServiceUnavailable, channel, method,
                                         error.message);
    throw PlatformException(error.code, error.message, error.details);
}

// All parameters are by value because they must outlive the suspension; references to the caller's
// strings could dangle by the time unwrap() needs them.
QCoro::Task<QVariant> callOn(QPointer<BinaryMessenger> messenger, QString channel, QString method,
                             QVariant arguments)
{
    // The QPointer is null once the messenger is destroyed. No suspension lies between this check
    // and the use of the raw pointer in await_suspend().
    if (!messenger) {
        throw PluginUnavailableException(
            PluginUnavailableException::Reason::MissingPlugin, channel, method,
            QStringLiteral("No messenger for channel %1").arg(channel));
    }
    // Named, not a temporary: GCC 12 destroys a braced temporary inside a
    // co_await expression twice.
    CallAwaiter awaiter(messenger.data(), channel, MethodCall{method, arguments});
    const MethodResult result = co_await awaiter;
    co_return unwrap(result, channel, method);
}

} // namespace

PluginChannel::PluginChannel(BinaryMessenger *messenger, QString name)
    : m_messenger(messenger)
    , m_name(std::move(name))
{}

BinaryMessenger *PluginChannel::messenger() const
{
    return m_messenger;
}

QCoro::Task<QVariant> PluginChannel::call(const QString &method, const QVariant &arguments) const
{
    return callOn(m_messenger, m_name, method, arguments);
}

} // namespace orvat
