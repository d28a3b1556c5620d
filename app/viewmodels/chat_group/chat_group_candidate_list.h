#pragma once

#include "app/models/feed/cursor_page.h"
#include "framework/async/spawn.h"
#include "framework/state/provider.h"

#include <QList>
#include <QSet>
#include <QString>
#include <algorithm>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// One cursor-paged candidate list (friends, members of a group) searched by
// keyword. `State` holds the loaded items in the member `Items`, plus
// `keyword`, `nextCursor`, `hasMore`, `isLoading`, `isLoadingMore` and
// `errorMessage`; `idOf` keys an item (0 or less drops it).
//
// Answers are applied only by the generation that asked for them: a newer
// first page (refresh or another keyword) or the provider's disposal drops
// every older answer. A cursor is asked for once per first page, so a
// service that repeats a cursor ends the paging instead of looping.
template <typename Item, typename State, QList<Item> State::*Items>
class CandidateListController : public StateNotifier<State>
{
public:
    using Fetch = std::function<QCoro::Task<CursorPage<Item>>(std::optional<QString> cursor,
                                                              QString keyword)>;
    struct Texts
    {
        QString firstPageFailed;
        QString morePageFailed;
    };

    // The first page loads when start() is called (its provider does that).
    CandidateListController(Fetch fetch, std::function<qint64(const Item &)> idOf, Texts texts)
        : StateNotifier<State>(State{})
        , m_fetch(std::move(fetch))
        , m_idOf(std::move(idOf))
        , m_texts(std::move(texts))
    {}

    void start() { spawn(refresh(), QStringLiteral("candidates.refresh")); }

    // The first page for the current keyword again.
    QCoro::Task<> refresh() { return loadFirst(this->state().keyword); }

    // Nothing when the trimmed keyword is the current one and no first page
    // is loading; otherwise its first page.
    QCoro::Task<> search(QString keyword)
    {
        keyword = keyword.trimmed();
        if (keyword == this->state().keyword && !this->state().isLoading)
            return done();
        return loadFirst(keyword);
    }

    QCoro::Task<> loadMore()
    {
        const State &s = this->state();
        if (s.isLoading || s.isLoadingMore || !s.hasMore)
            return done();
        const QString cursor = s.nextCursor.value_or(QString()).trimmed();
        if (cursor.isEmpty() || m_requestedCursors.contains(cursor))
            return done();
        return loadPage(m_generation, cursor);
    }

    quint64 generation() const { return m_generation; }

private:
    static QCoro::Task<> done() { co_return; }

    QCoro::Task<> loadFirst(QString keyword)
    {
        ++m_generation;
        m_requestedCursors.clear();
        State next;
        next.keyword = keyword;
        next.isLoading = true;
        this->setState(std::move(next));
        return runFirst(m_generation, std::move(keyword));
    }

    QCoro::Task<> runFirst(quint64 generation, QString keyword)
    {
        const auto alive = this->lifetime();
        std::optional<CursorPage<Item>> page;
        try {
            page = co_await m_fetch(std::nullopt, keyword);
        } catch (...) {
            // No page is the failure: the first-page text below says so.
        }
        if (!alive || generation != m_generation)
            co_return;
        if (!page) {
            State failed;
            failed.keyword = keyword;
            failed.isLoading = false;
            failed.errorMessage = m_texts.firstPageFailed;
            this->setState(std::move(failed));
            co_return;
        }
        State next;
        next.keyword = keyword;
        this->setState(applyPage(std::move(next), *page));
    }

    QCoro::Task<> loadPage(quint64 generation, QString cursor)
    {
        m_requestedCursors.insert(cursor);
        State loading = this->state();
        loading.isLoadingMore = true;
        this->setState(std::move(loading));
        return runMore(generation, std::move(cursor), this->state().keyword);
    }

    QCoro::Task<> runMore(quint64 generation, QString cursor, QString keyword)
    {
        const auto alive = this->lifetime();
        std::optional<CursorPage<Item>> page;
        try {
            page = co_await m_fetch(cursor, keyword);
        } catch (...) {
            // No page is the failure: the next-page text below says so.
        }
        if (!alive || generation != m_generation)
            co_return;
        State next = this->state();
        if (!page) {
            m_requestedCursors.remove(cursor);
            next.isLoading = false;
            next.isLoadingMore = false;
            next.errorMessage = m_texts.morePageFailed;
            this->setState(std::move(next));
            co_return;
        }
        this->setState(applyPage(std::move(next), *page));
    }

    State applyPage(State next, const CursorPage<Item> &page)
    {
        QList<Item> &items = next.*Items;
        for (const Item &item : page.items) {
            const qint64 id = m_idOf(item);
            if (id <= 0)
                continue;
            auto existing = std::find_if(items.begin(), items.end(),
                                         [&](const Item &i) { return m_idOf(i) == id; });
            if (existing != items.end())
                *existing = item;
            else
                items.append(item);
        }
        const QString cursor = page.nextCursor.value_or(QString()).trimmed();
        const bool keep = !cursor.isEmpty() && !m_requestedCursors.contains(cursor);
        next.nextCursor = keep ? std::optional<QString>(cursor) : std::nullopt;
        next.hasMore = keep && page.hasMore;
        next.isLoading = false;
        next.isLoadingMore = false;
        next.errorMessage.reset();
        return next;
    }

    Fetch m_fetch;
    std::function<qint64(const Item &)> m_idOf;
    Texts m_texts;
    quint64 m_generation = 0;
    QSet<QString> m_requestedCursors;
};

} // namespace orvat
