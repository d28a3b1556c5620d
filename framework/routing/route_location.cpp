/*
 * Converts between location text and its decoded parts. parse() keeps the raw segments and raw
 * query beside the decoded ones, so path() and uri() give back the encoding as it was received,
 * while build() encodes plain text afresh.
 */
#include "route_location.h"

#include <QUrl>

namespace orvat {

namespace {
// Added to the letters, digits and "-._~" that QUrl leaves alone by default.
const QByteArray kComponentKeep = QByteArrayLiteral("!*'()");

QString percentDecoded(const QString &text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

QString queryDecoded(QString text)
{
    // Must come before percent-decoding, or an encoded plus would also turn into a space:
    // "a+b%2Bc" reads as "a b+c".
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return percentDecoded(text);
}
} // namespace

std::optional<RouteLocation> RouteLocation::parse(const QString &text)
{
    QString rest = text;
    // The fragment goes first, so a "?" inside it starts no query: "/a#b?c=1" is just "/a".
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.truncate(hash);
    QString rawQuery;
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        rawQuery = rest.mid(question + 1);
        rest.truncate(question);
    }
    if (!rest.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // Drops a single slash; "/a//" still ends in an empty segment and is refused below.
    if (rest.size() > 1 && rest.endsWith(QLatin1Char('/')))
        rest.chop(1);

    RouteLocation location;
    if (rest != QLatin1String("/")) {
        location.m_rawSegments = rest.mid(1).split(QLatin1Char('/'));
        for (const QString &raw : std::as_const(location.m_rawSegments)) {
            if (raw.isEmpty())
                return std::nullopt;
            location.m_segments << percentDecoded(raw);
        }
    }
    location.m_rawQuery = rawQuery;
    for (const QString &piece : rawQuery.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Splits at the first "=", so "a=b=c" gives the key "a" with the value "b=c"; a piece
        // without one becomes a key with a null value.
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        if (equals < 0)
            location.m_query.append({queryDecoded(piece), QString()});
        else
            location.m_query.append(
                {queryDecoded(piece.left(equals)), queryDecoded(piece.mid(equals + 1))});
    }
    return location;
}

QString RouteLocation::path() const
{
    return QLatin1Char('/') + m_rawSegments.join(QLatin1Char('/'));
}

QString RouteLocation::uri() const
{
    return m_rawQuery.isEmpty() ? path() : path() + QLatin1Char('?') + m_rawQuery;
}

QString RouteLocation::encodeComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, kComponentKeep));
}

QString RouteLocation::encodeQueryComponent(const QString &text)
{
    // A real plus is encoded as %2B here while spaces are left as they are, so the "+" put in
    // afterwards can only mean a space.
    QByteArray encoded = QUrl::toPercentEncoding(text, kComponentKeep + ' ');
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}

QString RouteLocation::build(const QStringList &segments, const QueryItems &query)
{
    QStringList encoded;
    encoded.reserve(segments.size());
    for (const QString &segment : segments)
        encoded << encodeComponent(segment);
    QString result = QLatin1Char('/') + encoded.join(QLatin1Char('/'));
    QStringList items;
    for (const auto &[key, value] : query)
        items << encodeQueryComponent(key) + QLatin1Char('=') + encodeQueryComponent(value);
    if (!items.isEmpty())
        result += QLatin1Char('?') + items.join(QLatin1Char('&'));
    return result;
}

} // namespace orvat
