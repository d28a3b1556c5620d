/*
 * Loads the media sets of posts in batches and shares one request among callers asking for the
 * same post. An acquire is answered from the cache, joins a queued or flying request, or queues a
 * new one; a short timer then moves queued ids into a batch, and settling it completes the
 * requests and schedules the rest. Holder counts decide whether a queued request is still wanted
 * and whether an answer is cached. A missing endpoint switches to a compatibility mode in which
 * new requests fail without a fetch.
 */
#include "post_media_loader.h"

#include "app/api/client/network_client.h"
#include "app/api/post/post_media_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/core/errors/format_exception.h"
#include "framework/async/spawn.h"

namespace orvat {

namespace {

std::exception_ptr cancelled()
{
    return std::make_exception_ptr(
        ApiException(ApiExceptionType::cancelled, QStringLiteral("图片请求已取消")));
}

std::exception_ptr compatibilityFailure()
{
    ApiException::Details details;
    details.statusCode = 404;
    return std::make_exception_ptr(
        ApiException(ApiExceptionType::business, QStringLiteral("兼容显示"), std::move(details)));
}

std::exception_ptr missingResult()
{
    try {
        NetworkClient::rethrowDecodeFailure(
            std::make_exception_ptr(FormatException(QStringLiteral("缺少图片结果"))));
    } catch (...) {
        return std::current_exception();
    }
}

// An exception_ptr can be inspected only by rethrowing it. The pointer must not be null, so settle
// calls this in its failure branch alone.
bool endpointMissing(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.statusCode() == 404 || e.statusCode() == 405;
    } catch (...) {
        return false;
    }
}

} // namespace

// Completes its requests through its own copies of the Pending handles, so it can finish them even
// after they left the loader's maps or the loader itself is gone.
struct PostMediaLoader::Batch
{
    QList<qint64> ids;
    QList<Pending> pending; // one per id, in the same order
    bool compatibility = false;
};

PostMediaLoader::PostMediaLoader(std::shared_ptr<PostMediaRepository> repository,
                                 std::shared_ptr<Clock> clock)
    : m_repository(std::move(repository))
    , m_clock(std::move(clock))
    , m_cancelled(cancelled())
    , m_compatibilityFailure(compatibilityFailure())
{}

PostMediaLoader::~PostMediaLoader()
{
    m_batchTimer.cancel();
}

SharedTask<PostMediaSet> PostMediaLoader::acquire(qint64 postId)
{
    // Counted on every path, including those that fail at once, so each acquire is to be matched
    // by one release.
    ++m_holders[postId];
    // A disposed loader sends nothing more, so a request would wait for ever.
    if (m_disposed)
        return SharedTask<PostMediaSet>::failed(m_cancelled);

    // Taking the entry out serves both cases: a fresh one is appended again as the most recently
    // used, while one whose age has reached cacheLifetime stays out and the post is requested
    // anew.
    if (std::optional<CacheEntry> entry = m_cache.take(postId)) {
        if (m_clock->monotonic() - entry->fetchedAt < cacheLifetime) {
            SharedTask<PostMediaSet> answer = SharedTask<PostMediaSet>::ready(entry->set);
            m_cache.append(postId, std::move(*entry)); // most recently used, fetch time kept
            return answer;
        }
    }
    if (const Pending *queued = m_queued.find(postId))
        return queued->task();
    if (const auto flying = m_inFlight.constFind(postId); flying != m_inFlight.constEnd())
        return flying->task();
    // Tested after the cache and the maps, so sets already fetched and requests already under way
    // are still served in this mode.
    if (m_compatibilityMode)
        return SharedTask<PostMediaSet>::failed(m_compatibilityFailure);

    Pending pending;
    m_queued.append(postId, pending);
    schedule();
    return pending.task();
}

void PostMediaLoader::release(qint64 postId)
{
    // With two holders the first release only lowers the count to 1. The second erases it and
    // cancels a request still in the queue; one in flight runs on, but settle will not cache its
    // answer.
    const auto holders = m_holders.find(postId);
    if (holders != m_holders.end() && --*holders > 0)
        return;
    if (holders != m_holders.end())
        m_holders.erase(holders);
    if (std::optional<Pending> queued = m_queued.take(postId))
        queued->setError(m_cancelled);
}

void PostMediaLoader::invalidate(qint64 postId)
{
    m_cache.take(postId);
    // Gives the endpoint another try with the next request.
    m_compatibilityMode = false;
    std::optional<Pending> queued = m_queued.take(postId);
    std::optional<Pending> flying;
    if (m_inFlight.contains(postId))
        flying = m_inFlight.take(postId);
    // Failing runs the awaiters, which may call back in: the maps are settled first.
    if (queued)
        queued->setError(m_cancelled);
    if (flying)
        flying->setError(m_cancelled);
}

void PostMediaLoader::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_batchTimer.cancel();
    // Gathers the requests so that the maps are empty before any of them fails: awaiters run at
    // once and may call back in.
    QList<Pending> open;
    while (!m_queued.isEmpty())
        open.append(m_queued.takeFirst().second);
    for (const Pending &pending : std::as_const(m_inFlight))
        open.append(pending);
    m_inFlight.clear();
    m_cache.clear();
    m_holders.clear();
    for (Pending &pending : open)
        pending.setError(m_cancelled);
}

void PostMediaLoader::schedule()
{
    if (m_disposed || m_batchTimer.isActive() || m_activeBatches >= maxActiveBatches ||
        m_queued.isEmpty())
        return;
    m_batchTimer = m_clock->singleShot(batchDelay, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            // Emptied before flush, because flush calls schedule, which does nothing while the
            // timer is active.
            self->m_batchTimer = {};
            self->flush();
        }
    });
}

void PostMediaLoader::flush()
{
    // Tested again because the loader's state may have changed during the delay; releases, for
    // instance, can have emptied the queue.
    if (m_disposed || m_activeBatches >= maxActiveBatches || m_queued.isEmpty())
        return;
    Batch batch;
    batch.compatibility = m_compatibilityMode;
    while (batch.ids.size() < maxBatchSize && !m_queued.isEmpty()) {
        auto [postId, pending] = m_queued.takeFirst();
        // Moved between the maps in one step, so an acquire for this post finds the request in one
        // or the other and does not start a second.
        m_inFlight.insert(postId, pending);
        batch.ids.append(postId);
        batch.pending.append(std::move(pending));
    }
    // Counted before schedule, which would otherwise arm a timer for the remaining ids beyond the
    // batch limit.
    ++m_activeBatches;
    schedule();
    spawn(run(weak_from_this(), m_repository, std::move(batch)),
          QStringLiteral("post_media.batch"));
}

QCoro::Task<> PostMediaLoader::run(std::weak_ptr<PostMediaLoader> self,
                                   std::shared_ptr<PostMediaRepository> repository, Batch batch)
{
    QHash<qint64, PostMediaSet> answered;
    std::exception_ptr failure;
    if (batch.compatibility) {
        failure = compatibilityFailure();
    } else {
        try {
            const QList<PostMediaSet> sets = co_await repository->fetch(batch.ids);
            for (const PostMediaSet &set : sets)
                answered.insert(set.postId, set);
            for (qint64 postId : std::as_const(batch.ids)) {
                // One id without an answer fails the whole batch, including the posts that were
                // answered.
                if (!answered.contains(postId)) {
                    failure = missingResult();
                    break;
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Locked only after the fetch, so a running request does not keep the loader alive. If it is
    // gone, the batch cancels its own requests below.
    if (const auto loader = self.lock()) {
        loader->settle(batch, answered, failure);
        co_return;
    }
    for (Pending &pending : batch.pending)
        pending.setError(cancelled());
}

void PostMediaLoader::settle(const Batch &batch, const QHash<qint64, PostMediaSet> &answered,
                             std::exception_ptr failure)
{
    // Completing a request runs its awaiters at once; they may acquire,
    // release, invalidate or dispose, so nothing below holds on to the maps.
    if (!failure) {
        // The disposed flag is read on each pass because completing a request may dispose the
        // loader, which has then already failed the rest.
        for (qsizetype i = 0; i < batch.ids.size() && !m_disposed; ++i) {
            Pending pending = batch.pending[i];
            // Already failed by invalidate; skipping it also keeps the outdated answer out of the
            // cache.
            if (pending.isDone())
                continue;
            const PostMediaSet set = answered.value(batch.ids[i]);
            // Cached only while someone holds the post, and before the value is delivered, so an
            // awaiter acquiring again finds it in the cache.
            if (m_holders.value(batch.ids[i]) > 0)
                store(set);
            pending.setValue(set);
        }
    } else {
        if (endpointMissing(failure))
            m_compatibilityMode = true;
        for (Pending pending : batch.pending)
            pending.setError(failure);
    }
    for (qsizetype i = 0; i < batch.ids.size(); ++i) {
        const auto flying = m_inFlight.find(batch.ids[i]);
        // Compares the task and not just the id: after an invalidate the same post may be in
        // flight again in a newer batch, whose entry must stay.
        if (flying != m_inFlight.end() && flying->task() == batch.pending[i].task())
            m_inFlight.erase(flying);
    }
    // Frees the slot first, as schedule refuses while the limit is reached; ids queued meanwhile
    // depend on this call to be sent.
    --m_activeBatches;
    schedule();
}

void PostMediaLoader::store(const PostMediaSet &set)
{
    // The end of the list is the most recently used, since acquire appends hits again, so trimming
    // from the front drops the set unused for longest.
    m_cache.append(set.postId, CacheEntry{m_clock->monotonic(), set});
    while (m_cache.size() > maxCacheEntries)
        m_cache.takeFirst();
}

} // namespace orvat
