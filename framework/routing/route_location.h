#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

using QueryItems = QList<QPair<QString, QString>>;

// A location as the router reads it ("/posts/3?comment_id=9"): decoded path
// segments and query items. Segments are split before decoding, so an encoded
// "/" (%2F) stays inside its segment.
class RouteLocation
{
public:
    // Nothing when the text is not an absolute path ("/..."); a trailing "/" is
    // dropped, a fragment ignored; an empty inner segment ("/a//b") is refused.
    static std::optional<RouteLocation> parse(const QString &text);

    // Path and query as given, normalised ("/mine/?" gives "/mine").
    QString uri() const;
    // The path in its encoded form, "/" for the root.
    QString path() const;
    const QStringList &segments() const { return m_segments; }
    const QStringList &rawSegments() const { return m_rawSegments; }
    // Decoded query items in order; "+" reads as a space.
    const QueryItems &query() const { return m_query; }

    // Percent-encodes everything but letters, digits and -_.!~*'() as UTF-8.
    static QString encodeComponent(const QString &text);
    // The same for a query key or value, with a space as "+".
    static QString encodeQueryComponent(const QString &text);
    // "/" + encoded segments, then "?" + encoded items when there are any.
    static QString build(const QStringList &segments, const QueryItems &query = {});

private:
    QStringList m_rawSegments;
    QStringList m_segments;
    QString m_rawQuery;
    QueryItems m_query;
};

} // namespace orvat
