/*
 * Keeps JSON values in memory within a count and a byte limit, dropping those put in earliest
 * first. Looking a value up does not renew its place. The byte sizes are the caller's figures and
 * are not measured here.
 */
#include "display_memory_layer.h"

#include <algorithm>

namespace orvat {

DisplayMemoryLayer::DisplayMemoryLayer(qsizetype maxValues, qsizetype maxBytes)
    : m_maxValues(maxValues)
    , m_maxBytes(maxBytes)
{}

void DisplayMemoryLayer::put(const QString &key, Json value, qsizetype bytes)
{
    remove(key);
    m_entries.insert(key, Entry{std::move(value), bytes});
    m_order.push_back(key);
    m_bytes += bytes;
    // A value that alone exceeds the byte limit pushes out the older ones and then itself.
    while (!m_order.empty() && (count() > m_maxValues || m_bytes > m_maxBytes))
        remove(m_order.front());
}

const Json *DisplayMemoryLayer::find(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    return it == m_entries.cend() ? nullptr : &it->value;
}

void DisplayMemoryLayer::remove(const QString &key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    m_bytes -= it->bytes;
    m_entries.erase(it);
    // From put, key refers to an element of m_order, so this erase must stay last.
    m_order.erase(std::find(m_order.begin(), m_order.end(), key));
}

void DisplayMemoryLayer::clear()
{
    m_entries.clear();
    m_order.clear();
    m_bytes = 0;
}

} // namespace orvat
