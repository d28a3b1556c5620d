/*
 * Plays the server for paged list tests. A fetch is counted and gets a Reply, which is either
 * filled at once from a served page or queued under its cursor. The coroutine in awaitReply()
 * suspends on that Reply until answer(), fail() or the destructor fills it and calls finish(),
 * which resumes the coroutine on the spot. The code has no locking, so it has to be used from one
 * thread.
 */
#include "scripted_pages.h"

#include "app/components/common/paged_list/fetched_paged_list_source.h"
#include "app/core/errors/api_exception.h"

namespace orvat::test {

// Shared by the waiting queue and the coroutine awaiting it, so it lives on after the queue lets
// go. Holds either a page or an error once done.
struct ScriptedPages::Reply
{
    bool done = false;
    std::optional<TestPage> page;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    // The page or error must be set before this call, because the waiter reads it during resume().
    // With no waiter yet, done alone is enough: await_ready() then skips the suspension.
    void finish()
    {
        done = true;
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

namespace {

QCoro::Task<TestPage> awaitReply(std::shared_ptr<ScriptedPages::Reply> reply)
{
    struct Awaiter
    {
        std::shared_ptr<ScriptedPages::Reply> reply;
        bool await_ready() const noexcept { return reply->done; }
        void await_suspend(std::coroutine_handle<> h) const noexcept { reply->waiter = h; }
        TestPage await_resume() const
        {
            if (reply->error)
                std::rethrow_exception(reply->error);
            // Reached only once done, and without an error the page has been set, so the optional
            // is not empty.
            return *reply->page;
        }
    };
    Awaiter awaiter{std::move(reply)};
    TestPage page = co_await awaiter;
    co_return page;
}

// Takes the reply off the queue before the caller finishes it, so code resumed by finish() no
// longer sees it as waiting.
std::shared_ptr<ScriptedPages::Reply>
takeOldest(std::map<PageCursor, std::vector<std::shared_ptr<ScriptedPages::Reply>>> &waiting,
           const PageCursor &cursor)
{
    auto &list = waiting[cursor];
    if (list.empty())
        throw std::logic_error("no fetch of this cursor is waiting");
    auto reply = list.front();
    list.erase(list.begin());
    return reply;
}

} // namespace

// Numbers from 1: prefix "a" and count 2 give the ids "a1" and "a2", and a count of 0 gives an
// empty page.
TestPage testPage(const QString &prefix, int count, std::optional<QString> next)
{
    TestPage page;
    for (int i = 1; i <= count; ++i)
        page.items.append(
            {prefix + QString::number(i), QStringLiteral("条目 %1%2").arg(prefix).arg(i)});
    page.nextCursor = std::move(next);
    return page;
}

TestPage pageOf(const QStringList &ids, std::optional<QString> next)
{
    TestPage page;
    for (const QString &id : ids)
        page.items.append({id, QStringLiteral("条目 ") + id});
    page.nextCursor = std::move(next);
    return page;
}

QStringList idsOf(const QList<TestItem> &items)
{
    QStringList ids;
    for (const TestItem &item : items)
        ids.append(item.id);
    return ids;
}

ScriptedPages::ScriptedPages() = default;

ScriptedPages::~ScriptedPages()
{
    // Each queue is moved out before its replies are finished, so a resumed coroutine that fetches
    // again can't disturb the loop over it.
    for (auto &[cursor, list] : m_waiting)
        for (auto &reply : std::exchange(list, {})) {
            reply->error = std::make_exception_ptr(
                ApiException(ApiExceptionType::cancelled, QStringLiteral("请求已取消")));
            reply->finish();
        }
}

// Affects later fetches only; one already waiting still needs answer() or fail().
void ScriptedPages::serve(const PageCursor &cursor, TestPage page)
{
    m_served[cursor] = std::move(page);
}

void ScriptedPages::hold(const PageCursor &cursor)
{
    m_served.erase(cursor);
}

void ScriptedPages::answer(const PageCursor &cursor, TestPage page)
{
    auto reply = takeOldest(m_waiting, cursor);
    reply->page = std::move(page);
    reply->finish();
}

void ScriptedPages::fail(const PageCursor &cursor)
{
    auto reply = takeOldest(m_waiting, cursor);
    reply->error = std::make_exception_ptr(
        ApiException(ApiExceptionType::connection, QStringLiteral("网络连接失败，请检查网络设置")));
    reply->finish();
}

int ScriptedPages::fetches(const PageCursor &cursor) const
{
    // Uses find() because operator[] would add an entry and can't be called on a const map.
    const auto it = m_fetches.find(cursor);
    return it == m_fetches.end() ? 0 : it->second;
}

int ScriptedPages::waiting(const PageCursor &cursor) const
{
    const auto it = m_waiting.find(cursor);
    return it == m_waiting.end() ? 0 : int(it->second.size());
}

// Not a coroutine itself, so counting and queueing are done by the time it returns, whether or not
// the task is awaited.
QCoro::Task<TestPage> ScriptedPages::fetch(PageCursor cursor)
{
    ++m_fetches[cursor];
    auto reply = std::make_shared<Reply>();
    if (const auto it = m_served.find(cursor); it != m_served.end()) {
        // Copied, so the same page can be served again.
        reply->page = it->second;
        reply->done = true;
    } else {
        m_waiting[cursor].push_back(reply);
    }
    return awaitReply(std::move(reply));
}

// The source's callback keeps a pointer to this object, which must therefore outlive the source
// and any state built on it.
std::unique_ptr<PagedListSource> ScriptedPages::source()
{
    return fetchedPages([this](PageCursor cursor) { return fetch(std::move(cursor)); },
                        cursorPageReader<TestPage>([](const TestItem &item) { return item.id; }));
}

std::shared_ptr<OrvatPagedListState> ScriptedPages::state()
{
    return std::make_shared<OrvatPagedListState>(source());
}

} // namespace orvat::test
