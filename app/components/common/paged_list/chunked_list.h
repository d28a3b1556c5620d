#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

namespace orvat {

// A list whose copies share their storage: chunks of 64 elements that are only
// ever appended to. A copy costs a pointer per chunk, and a copy extended at
// its end goes on sharing everything it had, so a long list handed from step
// to step and grown by a page costs that page, not its length.
//
// Copies that grow apart part at one chunk: the one that finds its last chunk
// filled past its own end by another copy (or that was cut short by
// truncate()) takes its own copy of that chunk's first elements. Elements
// never move, so a reference stays good while a list holding it lives.
template <typename T> class ChunkedList
{
    using Chunk = std::vector<T>;

public:
    static constexpr std::size_t chunkSize = 64;

    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T *;
        using reference = const T &;

        const_iterator() = default;
        const_iterator(const ChunkedList *list, std::size_t at)
            : m_list(list)
            , m_at(at)
        {}

        reference operator*() const { return (*m_list)[m_at]; }
        pointer operator->() const { return &(*m_list)[m_at]; }
        reference operator[](difference_type n) const { return (*m_list)[m_at + n]; }
        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int) { return {m_list, m_at++}; }
        const_iterator &operator--()
        {
            --m_at;
            return *this;
        }
        const_iterator operator--(int) { return {m_list, m_at--}; }
        const_iterator &operator+=(difference_type n)
        {
            m_at = std::size_t(difference_type(m_at) + n);
            return *this;
        }
        const_iterator &operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b)
        {
            return difference_type(a.m_at) - difference_type(b.m_at);
        }
        bool operator==(const const_iterator &other) const { return m_at == other.m_at; }
        auto operator<=>(const const_iterator &other) const { return m_at <=> other.m_at; }

    private:
        const ChunkedList *m_list = nullptr;
        std::size_t m_at = 0;
    };

    ChunkedList() = default;
    ChunkedList(std::initializer_list<T> items)
    {
        reserve(items.size());
        for (const T &item : items)
            push_back(item);
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const T &operator[](std::size_t i) const { return (*m_chunks[i / chunkSize])[i % chunkSize]; }
    const T &front() const { return (*this)[0]; }
    const T &back() const { return (*this)[m_size - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

    void reserve(std::size_t size) { m_chunks.reserve((size + chunkSize - 1) / chunkSize); }

    void push_back(T item)
    {
        const std::size_t at = m_size % chunkSize;
        if (at == 0) {
            m_chunks.push_back(newChunk());
        } else if (const Chunk &last = *m_chunks.back(); last.size() != at) {
            std::shared_ptr<Chunk> own = newChunk();
            own->insert(own->end(), last.begin(), last.begin() + std::ptrdiff_t(at));
            m_chunks.back() = std::move(own);
        }
        m_chunks.back()->push_back(std::move(item));
        ++m_size;
    }

    // Keeps the first `size` elements. The rest stay for the copies that hold them.
    void truncate(std::size_t size)
    {
        if (size >= m_size)
            return;
        m_size = size;
        m_chunks.resize((size + chunkSize - 1) / chunkSize);
    }

    void clear() { truncate(0); }

    // How many leading elements this list and `other` have in common. Chunks
    // both hold are skipped by pointer, so a list that only grew since the
    // other was copied from it answers without comparing its elements.
    std::size_t sharedPrefix(const ChunkedList &other) const
    {
        const std::size_t common = std::min(m_size, other.m_size);
        std::size_t i = 0;
        while (i < common && m_chunks[i / chunkSize] == other.m_chunks[i / chunkSize])
            i = std::min(common, i + chunkSize);
        while (i < common && (*this)[i] == other[i])
            ++i;
        return i;
    }

    bool operator==(const ChunkedList &other) const
    {
        return m_size == other.m_size && sharedPrefix(other) == m_size;
    }

private:
    static std::shared_ptr<Chunk> newChunk()
    {
        auto chunk = std::make_shared<Chunk>();
        chunk->reserve(chunkSize); // never reallocated, so elements never move
        return chunk;
    }

    std::vector<std::shared_ptr<Chunk>> m_chunks;
    std::size_t m_size = 0;
};

} // namespace orvat
