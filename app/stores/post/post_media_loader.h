#pragma once

#include "app/models/post/post_media.h"
#include "framework/async/clock.h"
#include "framework/async/shared_task.h"
#include "insertion_ordered_map.h"

#include <QHash>
#include <QList>
#include <chrono>
#include <memory>

namespace orvat {

class PostMediaRepository;

// Turns the single-post media requests of a scrolling list into few batched
// calls: requests made within one frame go out together (at most 20 posts a
// call, at most 2 calls at once), every holder of a post shares one request
// and one answer, and answers of held posts are kept for a minute in a small
// cache. When the service has no media endpoint (404 or 405) the loader
// falls back to compatibility mode, in which lists show the images a post
// itself carries. One loader per session identity.
//
// Failures are ApiExceptions: "图片请求已取消" (cancelled) for a request its
// last holder dropped before it was sent or that invalidate or dispose ended,
// "兼容显示" (business, status 404) in compatibility mode, an invalidResponse
// whose cause is a FormatException ("缺少图片结果", or the set's decoder's)
// for an answer the loader cannot use, and the client's own otherwise.
class PostMediaLoader : public std::enable_shared_from_this<PostMediaLoader>
{
public:
    static constexpr std::chrono::milliseconds batchDelay{16};
    static constexpr int maxBatchSize = 20;
    static constexpr int maxActiveBatches = 2;
    static constexpr int maxCacheEntries = 128;
    static constexpr std::chrono::seconds cacheLifetime{60};

    // Make it with std::make_shared: timers and batches hold it weakly.
    PostMediaLoader(std::shared_ptr<PostMediaRepository> repository, std::shared_ptr<Clock> clock);
    ~PostMediaLoader();

    PostMediaLoader(const PostMediaLoader &) = delete;
    PostMediaLoader &operator=(const PostMediaLoader &) = delete;

    // Registers one more holder of the post and gives its media. Copies of
    // the task share one result; a failure nobody awaits is dropped.
    SharedTask<PostMediaSet> acquire(qint64 postId);
    // Drops one holder. The last one leaving cancels a request still waiting
    // for its batch; a request already sent runs to its end.
    void release(qint64 postId);
    // Forgets the post's cached media and cancels its requests, so the next
    // acquire fetches afresh; also leaves compatibility mode.
    void invalidate(qint64 postId);
    // Stops the loader: every request still open fails as cancelled, and so
    // does every later acquire.
    void dispose();

    bool compatibilityMode() const { return m_compatibilityMode; }
    bool isDisposed() const { return m_disposed; }
    std::shared_ptr<PostMediaRepository> repository() const { return m_repository; }

private:
    using Pending = SharedTaskSource<PostMediaSet>;
    struct CacheEntry
    {
        // Monotonic: setting the wall clock back must not keep an answer alive.
        std::chrono::nanoseconds fetchedAt{0};
        PostMediaSet set;
    };
    struct Batch;

    void schedule();
    void flush();
    void settle(const Batch &batch, const QHash<qint64, PostMediaSet> &answered,
                std::exception_ptr failure);
    void store(const PostMediaSet &set);
    static QCoro::Task<> run(std::weak_ptr<PostMediaLoader> self,
                             std::shared_ptr<PostMediaRepository> repository, Batch batch);

    std::shared_ptr<PostMediaRepository> m_repository;
    std::shared_ptr<Clock> m_clock;
    // Made once: a fast fling cancels thousands of requests.
    const std::exception_ptr m_cancelled;
    const std::exception_ptr m_compatibilityFailure;
    InsertionOrderedMap<qint64, Pending> m_queued;
    QHash<qint64, Pending> m_inFlight;
    QHash<qint64, int> m_holders;
    InsertionOrderedMap<qint64, CacheEntry> m_cache;
    TimerHandle m_batchTimer;
    int m_activeBatches = 0;
    bool m_disposed = false;
    bool m_compatibilityMode = false;
};

} // namespace orvat
