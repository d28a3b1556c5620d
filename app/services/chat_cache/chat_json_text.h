#pragma once

#include "framework/json/json.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <string_view>

namespace orvat {

// Compact JSON text written straight into one buffer that keeps its memory
// from one use to the next, byte for byte as the JSON library dumps the same
// value: strings as UTF-8 with the same escapes, a lone surrogate as "?" as Qt
// converts it. Keys go out in the order written, so a caller writes an
// object's keys in byte order, the order the library's objects keep.
class ChatJsonText
{
public:
    // Empties the text; the memory stays for the next one.
    void clear();
    const QByteArray &bytes() const { return m_bytes; }

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The next value is this key's.
    void key(std::string_view name);

    void text(QStringView value);
    void integer(qint64 value);
    void flag(bool value);
    void null();
    void optionalText(const std::optional<QString> &value);
    void optionalInteger(const std::optional<qint64> &value);
    // A value built elsewhere as a tree, dumped in place.
    void json(const Json &value);

private:
    // The comma before a value or key, unless it opens its container or
    // follows its key.
    void separate();
    void appendLatin1(std::string_view bytes);

    QByteArray m_bytes;
    bool m_opening = true;
    bool m_afterKey = false;
};

} // namespace orvat
