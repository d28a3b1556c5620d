/*
 * Reads search answers into optional pages of creators, contents and communities, and gathers
 * further pages into one held set. HeldSearchResults pairs each page's items with a hash from id
 * to position: the constructor builds it, merge extends it, and the replace and lookup methods
 * find their item through it. The positions stay right because items are only appended or
 * overwritten in place, so code that removes or reorders them must rebuild the hash.
 * searchActivePage and searchPageCursor tell which page a tab continues and from which cursor.
 */
#include "search_results_data.h"

#include "app/models/feed/feed_json_readers.h"

namespace orvat {

namespace {

// A member that is missing or no object gives no page, which mergePage later takes as nothing new;
// an object with an empty list is still a page.
template <typename T>
std::optional<CursorPage<T>> pageOf(const Json &object, const char *key, T (*decode)(const Json &))
{
    const Json *value = feedjson::member(object, key);
    if (!value || !value->is_object())
        return std::nullopt;
    return CursorPage<T>::fromJson(*value, decode);
}

// Folds a blank cursor into none, so that an absent cursor, "" and "  " compare equal in
// mergePage.
std::optional<QString> trimmedCursor(const std::optional<QString> &cursor)
{
    if (!cursor)
        return std::nullopt;
    const QString trimmed = cursor->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

template <typename T> SearchPageCursor cursorOf(const std::optional<CursorPage<T>> &page)
{
    if (!page)
        return {};
    return {true, trimmedCursor(page->nextCursor), page->hasMore};
}

// Appends `items` to `page`, a repeated id replacing the held item in place.
template <typename T>
void appendUnique(QList<T> &held, QHash<qint64, qsizetype> &at, const QList<T> &items)
{
    for (const T &item : items) {
        // With ids 7 and 9 held, incoming 9 and 4 overwrite position 1 and append 4 at position 2.
        const auto found = at.constFind(item.id);
        if (found != at.cend()) {
            held[*found] = item;
            continue;
        }
        // The size before the append is the index the item is about to get, so this line must come
        // first.
        at.insert(item.id, held.size());
        held.append(item);
    }
}

template <typename T>
void mergePage(std::optional<CursorPage<T>> &held, QHash<qint64, qsizetype> &at,
               std::optional<CursorPage<T>> next)
{
    if (!next)
        return;
    // A kind absent so far starts as an empty page, and from there takes the same path as any
    // further page.
    if (!held) {
        held = CursorPage<T>{};
        at.clear();
    }
    // Both cursors are read before held->nextCursor is overwritten below; afterwards they would be
    // equal and hasMore would always turn false.
    const std::optional<QString> heldCursor = trimmedCursor(held->nextCursor);
    const std::optional<QString> nextCursor = trimmedCursor(next->nextCursor);
    appendUnique(held->items, at, next->items);
    // A next page that claims more but repeats the held cursor, say "c2" after "c2", would fetch
    // the same items again, so paging stops. Two absent cursors count as equal too.
    held->hasMore = next->hasMore && nextCursor != heldCursor;
    held->nextCursor = next->nextCursor;
    held->commentCount = next->commentCount;
}

template <typename T>
void indexFirst(std::optional<CursorPage<T>> &page, QHash<qint64, qsizetype> &at)
{
    at.clear();
    if (!page)
        return;
    // The items are moved out and added again one by one, while the page keeps its cursor and
    // hasMore. Ids 5, 8, 5 become 5, 8, with the later copy of 5 in first place.
    QList<T> items = std::move(page->items);
    page->items.clear();
    appendUnique(page->items, at, items);
}

} // namespace

SearchResultsData SearchResultsData::fromJson(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    SearchResultsData results;
    results.keyword = feedjson::readText(feedjson::member(object, "keyword"));
    results.scope = searchScopeFromApiValue(
        feedjson::readText(feedjson::member(object, "scope"), QStringLiteral("all")));
    results.creators = pageOf<CreatorSummary>(object, "creators", &CreatorSummary::fromJson);
    results.contents = pageOf<FeedPost>(object, "contents", &FeedPost::fromJson);
    results.communities =
        pageOf<CommunitySummary>(object, "communities", &CommunitySummary::fromJson);
    return results;
}

SearchPageKind searchActivePage(SearchScope scope)
{
    switch (scope) {
    case SearchScope::creators:
        return SearchPageKind::creators;
    case SearchScope::communities:
        return SearchPageKind::communities;
    case SearchScope::all:
    case SearchScope::content:
        break;
    }
    return SearchPageKind::contents;
}

SearchPageCursor searchPageCursor(const SearchResultsData &data, SearchPageKind kind)
{
    switch (kind) {
    case SearchPageKind::creators:
        return cursorOf(data.creators);
    case SearchPageKind::contents:
        return cursorOf(data.contents);
    case SearchPageKind::communities:
        return cursorOf(data.communities);
    }
    // Reached only by a value outside the enum; it reads like an absent page.
    return {};
}

HeldSearchResults::HeldSearchResults(SearchResultsData first)
    : m_data(std::move(first))
{
    // A first page repeating an id shows it once too: rows are keyed by id.
    indexFirst(m_data.creators, m_creatorAt);
    indexFirst(m_data.contents, m_contentAt);
    indexFirst(m_data.communities, m_communityAt);
}

void HeldSearchResults::merge(SearchResultsData next, SearchScope tab)
{
    if (tab != SearchScope::all)
        mergePage(m_data.creators, m_creatorAt, std::move(next.creators));
    mergePage(m_data.contents, m_contentAt, std::move(next.contents));
    mergePage(m_data.communities, m_communityAt, std::move(next.communities));
}

bool HeldSearchResults::replaceCreator(const CreatorSummary &creator)
{
    const auto found = m_creatorAt.constFind(creator.id);
    // The position is dereferenced only after both checks. The item was looked up by its own id,
    // so overwriting it leaves the hash correct.
    if (!m_data.creators || found == m_creatorAt.cend())
        return false;
    m_data.creators->items[*found] = creator;
    return true;
}

bool HeldSearchResults::replaceCommunity(const CommunitySummary &community)
{
    const auto found = m_communityAt.constFind(community.id);
    if (!m_data.communities || found == m_communityAt.cend())
        return false;
    m_data.communities->items[*found] = community;
    return true;
}

std::optional<CreatorSummary> HeldSearchResults::creator(qint64 id) const
{
    const auto found = m_creatorAt.constFind(id);
    if (!m_data.creators || found == m_creatorAt.cend())
        return std::nullopt;
    // Returns a copy, which later merges or replacements do not change.
    return m_data.creators->items.at(*found);
}

std::optional<CommunitySummary> HeldSearchResults::community(qint64 id) const
{
    const auto found = m_communityAt.constFind(id);
    if (!m_data.communities || found == m_communityAt.cend())
        return std::nullopt;
    return m_data.communities->items.at(*found);
}

} // namespace orvat
