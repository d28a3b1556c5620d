/*
 * Keeps headers in a plain list searched from the front, with every addition going through set()
 * so that one name holds one entry.
 */
#include "http_headers.h"

namespace orvat {

namespace {
bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries)
{
    // A name listed twice keeps its first place and takes the last value.
    for (const auto &[name, value] : entries)
        set(name, value);
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value)
{
    bool replaced = false;
    for (qsizetype i = 0; i < m_entries.size();) {
        if (sameName(m_entries[i].first, name)) {
            if (replaced) {
                m_entries.removeAt(i);
                // Removal moves the next entry to place i, so i must not advance.
                continue;
            }
            // The new spelling of the name is stored along with the value.
            m_entries[i] = {name, value};
            replaced = true;
        }
        ++i;
    }
    if (!replaced)
        m_entries.append({name, value});
}

void HttpHeaders::remove(const QByteArray &name)
{
    m_entries.removeIf([&](const Entry &e) { return sameName(e.first, name); });
}

bool HttpHeaders::contains(const QByteArray &name) const
{
    return value(name).has_value();
}

std::optional<QByteArray> HttpHeaders::value(const QByteArray &name) const
{
    for (const auto &[n, v] : m_entries) {
        if (sameName(n, name))
            return v;
    }
    // Distinct from a header that is present with an empty value.
    return std::nullopt;
}

void HttpHeaders::merge(const HttpHeaders &other)
{
    for (const auto &[name, value] : other.m_entries)
        set(name, value);
}

} // namespace orvat
