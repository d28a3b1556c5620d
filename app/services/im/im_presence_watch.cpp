/*
 * Keeps one peer's presence up to date from two sources: changes pushed by the transport, and a
 * subscribe followed by a query that run as one operation in the lane. A generation counter
 * decides between them when they overlap. Results pass a check that the watch is still current
 * before they are published, since disposal or a session change can happen during any wait.
 * Failures end in unknown and perhaps a timed retry, which goes through the lane again.
 */
#include "im_presence_watch.h"

#include "framework/async/spawn.h"

#include <QSet>

namespace orvat {

namespace {

using namespace std::chrono_literals;

constexpr int kMostRetries = 2;

bool isRetryable(int code)
{
    static const QSet<int> retryable{2800, 2801, 2805, 6012, 6013, 6200};
    return retryable.contains(code);
}

// Parameters taken by value live in the coroutine frame, so the transport and peer last until the
// call ends, whatever becomes of the lambda that started it.
QCoro::Task<> unsubscribeFrom(std::shared_ptr<ImPresenceTransport> transport, QString peer)
{
    co_await transport->unsubscribe(peer);
}

} // namespace

ImPresenceWatch::ImPresenceWatch(std::shared_ptr<ImPresenceTransport> transport,
                                 std::shared_ptr<ImPresenceLane> lane, QString peerUserId,
                                 Checks checks, std::shared_ptr<Clock> clock, Logger logger)
    : m_transport(std::move(transport))
    , m_lane(std::move(lane))
    , m_peer(std::move(peerUserId))
    , m_checks(std::move(checks))
    , m_clock(std::move(clock))
    , m_logger(logger)
{}

ImPresenceWatch::~ImPresenceWatch() = default;

bool ImPresenceWatch::isCurrent() const
{
    return !m_disposed && m_checks.canContinue();
}

void ImPresenceWatch::publish(ImUserPresence presence)
{
    if (!m_output.isClosed())
        m_output.add(presence);
}

Stream<ImUserPresence> ImPresenceWatch::start()
{
    // Listening starts before the refresh, so a change pushed while the subscribe is under way is
    // not missed. The weak pointer keeps the listener from owning the watch.
    const std::weak_ptr<ImPresenceWatch> weak = weak_from_this();
    m_changes = m_transport->changes().listen(
        [weak](const ImPresenceTransport::Changes &changes) {
            const auto self = weak.lock();
            if (!self || !changes.contains(self->m_peer) || !self->isCurrent())
                return;
            ++self->m_changeGeneration;
            self->publish(changes.value(self->m_peer));
        },
        [weak](std::exception_ptr) {
            const auto self = weak.lock();
            if (!self || !self->isCurrent())
                return;
            // An error counts as a change too, so the answer of a query in flight cannot overwrite
            // this unknown.
            ++self->m_changeGeneration;
            self->publish(ImUserPresence::unknown);
        });
    refresh();
    return m_output.stream();
}

void ImPresenceWatch::refresh()
{
    spawn(refreshInLane(weak_from_this()), QStringLiteral("im.presence.refresh"), m_logger);
}

QCoro::Task<> ImPresenceWatch::refreshInLane(std::weak_ptr<ImPresenceWatch> weak)
{
    // From here the coroutine keeps the watch alive until the lane answers, so dispose(), not the
    // release of the last outside pointer, is what makes queued work stop.
    const auto self = weak.lock();
    if (!self)
        co_return;
    std::exception_ptr error;
    try {
        auto operation = [self] { return refreshed(self); };
        QCoro::Task<> queued = self->m_lane->run(std::move(operation));
        co_await std::move(queued);
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        self->failed(error);
}

QCoro::Task<> ImPresenceWatch::refreshed(std::shared_ptr<ImPresenceWatch> self)
{
    // The wait in the lane can be long; a watch that ended meanwhile makes no call at all.
    if (!self->isCurrent())
        co_return;
    // Set before the call, because a subscribe that fails or is still running at disposal may have
    // reached the service and then needs undoing.
    self->m_subscribed = true;
    self->m_operation = QStringLiteral("subscribe");
    co_await self->m_transport->subscribe(self->m_peer);
    if (!self->isCurrent())
        co_return;
    // Taken after the subscribe, so earlier pushes do not discard the answer. If it is 3 here and
    // a push raises it to 4 during the query, the answer is dropped.
    const quint64 generation = self->m_changeGeneration;
    self->m_operation = QStringLiteral("query");
    const ImUserPresence presence = co_await self->m_transport->query(self->m_peer);
    if (self->isCurrent() && generation == self->m_changeGeneration)
        self->publish(presence);
}

void ImPresenceWatch::failed(std::exception_ptr error)
{
    // Failures after disposal, a session change or a lost connection are neither logged nor
    // retried.
    if (m_disposed || !m_checks.canContinue())
        return;
    std::optional<int> code;
    try {
        std::rethrow_exception(error);
    } catch (const ImPresenceException &presence) {
        code = presence.code();
    } catch (...) {
        // No code: logged as null below and not retried.
    }
    m_logger.log(QStringLiteral("im.presence"),
                 QStringLiteral("User presence synchronization failed: operation=%1, code=%2")
                     .arg(m_operation, code ? QString::number(*code) : QStringLiteral("null")));
    publish(ImUserPresence::unknown);
    if (!code || !isRetryable(*code) || m_retries >= kMostRetries)
        return;
    // The first failure sees 0 retries and waits 2 s, the second sees 1 and waits 10 s, and a
    // third sees 2 and has already returned above.
    const auto delay =
        m_retries == 0 ? std::chrono::milliseconds(2s) : std::chrono::milliseconds(10s);
    ++m_retries;
    const std::weak_ptr<ImPresenceWatch> weak = weak_from_this();
    m_retryTimer = m_clock->singleShot(delay, [weak] {
        if (const auto self = weak.lock(); self && !self->m_disposed)
            self->refresh();
    });
}

void ImPresenceWatch::dispose()
{
    // A second call would otherwise queue a second unsubscription.
    if (m_disposed)
        return;
    m_disposed = true;
    m_retryTimer.cancel();
    m_changes.cancel();
    m_output.close();
    m_transport->dispose();
    if (m_subscribed) {
        // Copies are captured instead of the watch, which may be gone by the time the lane runs
        // the clean-up.
        auto transport = m_transport;
        const QString peer = m_peer;
        m_lane->release(
            m_checks.sameScope, [transport, peer] { return unsubscribeFrom(transport, peer); },
            m_checks.connected);
    }
}

} // namespace orvat
