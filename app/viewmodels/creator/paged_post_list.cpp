/*
 * Keeps posts in immutable shared pages beside a table of each page's first index, which a lookup
 * searches to turn a flat index into a page and an offset. Appending and replacing only exchange
 * page pointers and never write into a page that another copy may hold.
 */
#include "paged_post_list.h"

#include <algorithm>

namespace orvat {

PagedPostList::const_iterator &PagedPostList::const_iterator::operator++()
{
    // end() is the page count with offset 0, so the step past a page's last post must reset the
    // offset or the loop never meets it.
    if (++m_offset == m_list->m_pages[m_page]->size()) {
        ++m_page;
        m_offset = 0;
    }
    return *this;
}

PagedPostList::PagedPostList(QList<FeedPost> posts)
{
    appendPage(std::move(posts));
}

PagedPostList::PagedPostList(std::initializer_list<FeedPost> posts)
    : PagedPostList(QList<FeedPost>(posts))
{
}

const FeedPost &PagedPostList::at(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < m_size);
    const qsizetype page = pageOf(index);
    return (*m_pages[page])[index - m_starts[page]];
}

QList<FeedPost> PagedPostList::toList() const
{
    QList<FeedPost> all;
    all.reserve(m_size);
    for (const auto &page : m_pages)
        all.append(*page);
    return all;
}

void PagedPostList::appendPage(QList<FeedPost> page)
{
    if (page.isEmpty())
        return;
    // Taken before m_size grows, as the old size is the new page's first index.
    m_starts.append(m_size);
    m_size += page.size();
    m_pages.append(std::make_shared<const QList<FeedPost>>(std::move(page)));
}

void PagedPostList::replace(qsizetype index, FeedPost post)
{
    Q_ASSERT(index >= 0 && index < m_size);
    const qsizetype page = pageOf(index);
    QList<FeedPost> copy = *m_pages[page];
    copy[index - m_starts[page]] = std::move(post);
    m_pages[page] = std::make_shared<const QList<FeedPost>>(std::move(copy));
}

qsizetype PagedPostList::pageOf(qsizetype index) const
{
    // With starts 0, 3, 5, index 4 finds the 5 at position 2, so it lies in page 1 at offset 1.
    const auto after = std::upper_bound(m_starts.cbegin(), m_starts.cend(), index);
    return qsizetype(after - m_starts.cbegin()) - 1;
}

bool operator==(const PagedPostList &a, const PagedPostList &b)
{
    if (a.m_size != b.m_size)
        return false;
    if (a.m_pages == b.m_pages)
        return true;
    // Equal posts may be split into pages differently, so the posts decide.
    return std::equal(a.begin(), a.end(), b.begin());
}

} // namespace orvat
