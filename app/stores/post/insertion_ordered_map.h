#pragma once

#include <QHash>
#include <list>
#include <optional>
#include <utility>

namespace orvat {

// A map that remembers the order its keys went in: O(1) lookup, removal
// anywhere, append at the end and take from the front. The post media
// loader's queue and cache are kept in one.
template <typename Key, typename Value> class InsertionOrderedMap
{
public:
    using Entry = std::pair<Key, Value>;

    bool isEmpty() const { return m_entries.empty(); }
    qsizetype size() const { return m_index.size(); }
    bool contains(const Key &key) const { return m_index.contains(key); }

    const Value *find(const Key &key) const
    {
        const auto at = m_index.constFind(key);
        return at == m_index.constEnd() ? nullptr : &(*at)->second;
    }

    // Puts `value` at the end; an existing entry of `key` goes first.
    void append(const Key &key, Value value)
    {
        take(key);
        m_entries.emplace_back(key, std::move(value));
        m_index.insert(key, std::prev(m_entries.end()));
    }

    std::optional<Value> take(const Key &key)
    {
        const auto at = m_index.find(key);
        if (at == m_index.end())
            return std::nullopt;
        Value value = std::move((*at)->second);
        m_entries.erase(*at);
        m_index.erase(at);
        return value;
    }

    // The oldest entry; the map must not be empty.
    Entry takeFirst()
    {
        Entry first = std::move(m_entries.front());
        m_entries.pop_front();
        m_index.remove(first.first);
        return first;
    }

    void clear()
    {
        m_entries.clear();
        m_index.clear();
    }

    auto begin() const { return m_entries.cbegin(); }
    auto end() const { return m_entries.cend(); }

private:
    std::list<Entry> m_entries;
    QHash<Key, typename std::list<Entry>::iterator> m_index;
};

} // namespace orvat
