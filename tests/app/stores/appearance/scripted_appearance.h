/*
 * These are test doubles whose answers are queued in advance and handed out in order, one per
 * call. Scripted holds the queue, and each entry is a shared source that is either settled already
 * or settled later by the test. The two repositories record the arguments of a call and then pass
 * on the next scripted answer, so a test controls both what comes back and when.
 */
#pragma once

#include "app/api/appearance/appearance_repository.h"
#include "app/api/appearance/membership_public_projection_repository.h"
#include "framework/async/shared_task.h"

#include <deque>
#include <memory>
#include <stdexcept>

namespace orvat::test {

// Answers scripted one call at a time: ready values, failures, or answers the
// test holds and gives later.
template <typename T> class Scripted
{
public:
    using Source = std::shared_ptr<SharedTaskSource<T>>;

    void push(T value)
    {
        auto source = std::make_shared<SharedTaskSource<T>>();
        source->setValue(std::move(value));
        m_queue.push_back(source);
    }
    template <typename E> void fail(E error)
    {
        auto source = std::make_shared<SharedTaskSource<T>>();
        source->setError(std::make_exception_ptr(std::move(error)));
        m_queue.push_back(source);
    }
    // The queue and the caller share the same source, so the test can settle it before or after
    // next() has handed it out.
    Source hold()
    {
        auto source = std::make_shared<SharedTaskSource<T>>();
        m_queue.push_back(source);
        return source;
    }
    // The call is counted even when nothing is scripted. In that case the returned task fails with
    // "unscripted call" when awaited; next() itself does not throw, so the error takes the same
    // path as a real failure.
    QCoro::Task<T> next()
    {
        ++calls;
        if (m_queue.empty())
            return awaitSource(failedSource());
        Source source = m_queue.front();
        m_queue.pop_front();
        return awaitSource(source);
    }
    bool empty() const { return m_queue.empty(); }
    int calls = 0;

private:
    static Source failedSource()
    {
        auto source = std::make_shared<SharedTaskSource<T>>();
        source->setError(std::make_exception_ptr(std::runtime_error("unscripted call")));
        return source;
    }
    // The source is taken by value so that the coroutine keeps it alive after it has left the
    // queue.
    static QCoro::Task<T> awaitSource(Source source) { co_return co_await source->task(); }

    std::deque<Source> m_queue;
};

class ScriptedAppearanceRepository final : public AppearanceRepository
{
public:
    Scripted<AppearanceSnapshot> loads;
    Scripted<AppearanceOperation> submits;
    Scripted<AppearanceOperation> reads;
    QList<AppearanceCommand> sent;
    QStringList readIds;

    QCoro::Task<AppearanceSnapshot> load() override { return loads.next(); }
    // The command is logged before the answer is fetched, so a test can inspect it while the
    // answer is still held.
    QCoro::Task<AppearanceOperation> submit(AppearanceCommand command) override
    {
        sent.append(command);
        return submits.next();
    }
    QCoro::Task<AppearanceOperation> readOperation(QString operationId) override
    {
        readIds.append(operationId);
        return reads.next();
    }
};

class ScriptedProjectionRepository final : public MembershipPublicProjectionRepository
{
public:
    Scripted<MembershipPublicProjection> fetches;
    QList<qint64> asked;

    QCoro::Task<MembershipPublicProjection> fetch(qint64 userId) override
    {
        asked.append(userId);
        return fetches.next();
    }
};

} // namespace orvat::test
