#pragma once

#include "framework/json/json.h"

#include <QHash>
#include <QString>
#include <deque>
#include <optional>

namespace orvat {

// The fetched answers of this run, so repeated loads skip decryption. Values
// leave in the order they were stored once there are too many or too large
// ones together; a value above the byte limit by itself is not kept.
class DisplayMemoryLayer
{
public:
    DisplayMemoryLayer(qsizetype maxValues, qsizetype maxBytes);

    // Stores `value` as the newest; `bytes` is the length of its JSON text.
    void put(const QString &key, Json value, qsizetype bytes);
    const Json *find(const QString &key) const;
    void remove(const QString &key);
    void clear();

    qsizetype count() const { return static_cast<qsizetype>(m_order.size()); }
    qsizetype bytes() const { return m_bytes; }

private:
    struct Entry
    {
        Json value;
        qsizetype bytes = 0;
    };

    qsizetype m_maxValues;
    qsizetype m_maxBytes;
    QHash<QString, Entry> m_entries;
    std::deque<QString> m_order; // oldest first
    qsizetype m_bytes = 0;
};

} // namespace orvat
