#pragma once

#include <QByteArray>
#include <QList>
#include <initializer_list>
#include <optional>
#include <utility>

namespace orvat {

// Request or reply headers in the order they were set. Names compare without
// regard to letter case; setting an existing name replaces it in place.
class HttpHeaders
{
public:
    using Entry = std::pair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    void set(const QByteArray &name, const QByteArray &value);
    void remove(const QByteArray &name);
    bool contains(const QByteArray &name) const;
    std::optional<QByteArray> value(const QByteArray &name) const;

    // Sets every entry of `other` over these.
    void merge(const HttpHeaders &other);

    const QList<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QList<Entry> m_entries;
};

} // namespace orvat
