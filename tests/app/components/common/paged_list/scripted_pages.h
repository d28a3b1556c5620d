#pragma once

#include "app/components/common/paged_list/orvat_paged_list_state.h"

#include <QString>
#include <coroutine>
#include <map>
#include <optional>
#include <vector>

namespace orvat::test {

struct TestItem
{
    QString id;
    QString title;

    bool operator==(const TestItem &) const = default;
};

struct TestPage
{
    QList<TestItem> items;
    std::optional<QString> nextCursor;
};

// `count` items "<prefix>1".."<prefix>count" and the next cursor.
TestPage testPage(const QString &prefix, int count, std::optional<QString> next = std::nullopt);
// Items with the given ids and the next cursor.
TestPage pageOf(const QStringList &ids, std::optional<QString> next = std::nullopt);
QStringList idsOf(const QList<TestItem> &items);

// Pages a test serves by hand. Every fetch is counted; it is answered at once
// when the cursor has a page to serve, else it waits for answer() or fail().
class ScriptedPages
{
public:
    ScriptedPages();
    ~ScriptedPages(); // fails what is still waiting, so no coroutine hangs
    ScriptedPages(const ScriptedPages &) = delete;
    ScriptedPages &operator=(const ScriptedPages &) = delete;

    // From now on, fetches of `cursor` get `page` at once.
    void serve(const PageCursor &cursor, TestPage page);
    // From now on, fetches of `cursor` wait for the test.
    void hold(const PageCursor &cursor);
    // Answers the oldest waiting fetch of `cursor`.
    void answer(const PageCursor &cursor, TestPage page);
    // Fails the oldest waiting fetch of `cursor` with a connection ApiException.
    void fail(const PageCursor &cursor);

    int fetches(const PageCursor &cursor) const;
    int waiting(const PageCursor &cursor) const;

    QCoro::Task<TestPage> fetch(PageCursor cursor);
    std::unique_ptr<PagedListSource> source();
    std::shared_ptr<OrvatPagedListState> state();

    struct Reply;

private:
    std::map<PageCursor, TestPage> m_served;
    std::map<PageCursor, std::vector<std::shared_ptr<Reply>>> m_waiting;
    std::map<PageCursor, int> m_fetches;
};

} // namespace orvat::test
