/*
 * Bridges the SDK's user-status calls and listener to the presence transport interface. The
 * constructor registers one listener, whose callback turns each batch of statuses into a map and
 * adds it to the change stream; dispose removes that listener and closes the stream. Queries and
 * subscriptions run as static coroutines with their own SDK pointer, and a non-zero result code
 * becomes an ImPresenceException.
 */
#include "im_sdk_presence_transport.h"

#include "framework/async/spawn.h"
#include "imsdk/sdk/v2tim_manager.h"

namespace orvat {

namespace {

// Held through a shared pointer so that the listener callback can watch it weakly.
struct ChangeStream
{
    StreamController<ImPresenceTransport::Changes> stream;
};

// Both pointers are taken by value, so the coroutine frame keeps the SDK and the listener alive
// across the await even if the transport is gone.
QCoro::Task<> installListener(std::shared_ptr<V2TIMManager> sdk,
                              std::shared_ptr<V2TimSDKListener> listener)
{
    co_await sdk->addIMSDKListener(std::move(listener));
}

QCoro::Task<> removeListener(std::shared_ptr<V2TIMManager> sdk,
                             std::shared_ptr<V2TimSDKListener> listener)
{
    co_await sdk->removeIMSDKListener(std::move(listener));
}

class SdkPresenceTransport final : public ImPresenceTransport
{
public:
    explicit SdkPresenceTransport(std::shared_ptr<V2TIMManager> sdk)
        : m_sdk(std::move(sdk))
        , m_changes(std::make_shared<ChangeStream>())
        , m_listener(std::make_shared<V2TimSDKListener>())
    {
        // The listener can outlive the transport while the SDK still holds it. A weak pointer lets
        // a late callback find the stream gone and return.
        const std::weak_ptr<ChangeStream> weak = m_changes;
        m_listener->onUserStatusChanged = [weak](const QList<V2TimUserStatus> &statuses) {
            const auto changes = weak.lock();
            if (!changes || changes->stream.isClosed())
                return;
            ImPresenceTransport::Changes map;
            for (const auto &status : statuses) {
                // A status without a user id is skipped, and the rest of the batch still goes out.
                if (const auto id = status.userID())
                    map.insert(*id, imUserPresenceFromStatusType(status.statusType()));
            }
            changes->stream.add(map);
        };
        // Started only once the callback is set, so the listener is never registered without its
        // handler. The constructor does not wait for the registration to finish.
        spawn(installListener(m_sdk, m_listener), QStringLiteral("im.presence.listen"));
    }

    QCoro::Task<ImUserPresence> query(QString userId) override { return queried(m_sdk, userId); }
    QCoro::Task<> subscribe(QString userId) override { return subscribed(m_sdk, userId, true); }
    QCoro::Task<> unsubscribe(QString userId) override { return subscribed(m_sdk, userId, false); }
    Stream<Changes> changes() const override { return m_changes->stream.stream(); }

    void dispose() override
    {
        // A second call does nothing, so the listener is removed only once.
        if (m_disposed)
            return;
        m_disposed = true;
        // Removal runs in the background and may finish later. The stream is closed right away,
        // and the callback drops whatever still arrives in between.
        spawn(removeListener(m_sdk, m_listener), QStringLiteral("im.presence.unlisten"));
        m_changes->stream.close();
    }

private:
    // Static, with the SDK pointer passed in, so a query in flight does not touch the transport
    // object.
    static QCoro::Task<ImUserPresence> queried(std::shared_ptr<V2TIMManager> sdk, QString userId)
    {
        const QStringList ids{userId};
        const auto result = co_await sdk->getUserStatus(ids);
        if (result.code != 0)
            throw ImPresenceException(result.code);
        for (const auto &status : result.data.value_or(QList<V2TimUserStatus>())) {
            if (status.userID() == userId)
                co_return imUserPresenceFromStatusType(status.statusType());
        }
        // A successful call with no data, or without this user in the list, counts as unknown and
        // not as an error.
        co_return ImUserPresence::unknown;
    }

    // Shared by subscribe and unsubscribe, which differ only in the SDK call, so both report
    // failures alike.
    static QCoro::Task<> subscribed(std::shared_ptr<V2TIMManager> sdk, QString userId, bool on)
    {
        const QStringList ids{userId};
        V2TimCallback result;
        if (on)
            result = co_await sdk->subscribeUserStatus(ids);
        else
            result = co_await sdk->unsubscribeUserStatus(ids);
        if (result.code != 0)
            throw ImPresenceException(result.code);
    }

    std::shared_ptr<V2TIMManager> m_sdk;
    std::shared_ptr<ChangeStream> m_changes;
    std::shared_ptr<V2TimSDKListener> m_listener;
    bool m_disposed = false;
};

} // namespace

std::shared_ptr<ImPresenceTransport> createImPresenceTransport(std::shared_ptr<V2TIMManager> sdk)
{
    return std::make_shared<SdkPresenceTransport>(std::move(sdk));
}

} // namespace orvat
