#pragma once

#include "app/models/post/feed_post.h"

#include <QList>
#include <initializer_list>
#include <iterator>
#include <memory>

namespace orvat {

// A read-only list of posts kept as shared pages. Copies share the pages, so
// a state that appends one page to a long list copies that page and the page
// table, not every post before it; a state holder can publish a new list per
// page without its cost growing with the list.
class PagedPostList
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = FeedPost;
        using difference_type = std::ptrdiff_t;
        using pointer = const FeedPost *;
        using reference = const FeedPost &;

        const_iterator() = default;
        reference operator*() const { return (*m_list->m_pages[m_page])[m_offset]; }
        pointer operator->() const { return &**this; }
        const_iterator &operator++();
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b)
        {
            return a.m_page == b.m_page && a.m_offset == b.m_offset;
        }

    private:
        friend class PagedPostList;
        const_iterator(const PagedPostList *list, qsizetype page) : m_list(list), m_page(page) {}

        const PagedPostList *m_list = nullptr;
        qsizetype m_page = 0;
        qsizetype m_offset = 0;
    };

    PagedPostList() = default;
    PagedPostList(QList<FeedPost> posts); // NOLINT: a plain list is one page
    PagedPostList(std::initializer_list<FeedPost> posts);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const FeedPost &at(qsizetype index) const;
    const FeedPost &operator[](qsizetype index) const { return at(index); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_pages.size()); }
    QList<FeedPost> toList() const;

    // Empty pages are skipped, so every page holds at least one post.
    void appendPage(QList<FeedPost> page);
    // Copies only the page that holds `index`.
    void replace(qsizetype index, FeedPost post);

    friend bool operator==(const PagedPostList &a, const PagedPostList &b);

private:
    qsizetype pageOf(qsizetype index) const;

    QList<std::shared_ptr<const QList<FeedPost>>> m_pages;
    QList<qsizetype> m_starts;
    qsizetype m_size = 0;
};

} // namespace orvat
