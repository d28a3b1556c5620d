/*
 * Cleans image addresses by plain text work: the URL is parsed only to decide, and the result is
 * always a piece of the given text.
 */
#include "image_urls.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace orvat {

QString firstNonBlankImageUrl(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        const QString trimmed = candidate.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

QString originalOssStyleImageUrl(const QString &address)
{
    // Matched against the decoded value, so "style%2Fthumb" counts too; \z, unlike $, refuses a
    // final line break.
    static const QRegularExpression stylePattern(QStringLiteral("^style/[A-Za-z0-9_.-]{1,63}\\z"));
    const QString trimmed = address.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return trimmed;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return trimmed;
    if (url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasFragment() || !url.hasQuery())
        return trimmed;
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    if (items.size() != 1 || items.front().first != QLatin1String("x-oss-process") ||
        !stylePattern.match(items.front().second).hasMatch())
        return trimmed;
    // Cutting the typed text instead of rebuilding it from QUrl keeps the path's escapes exactly
    // as they came.
    return trimmed.left(trimmed.indexOf(QLatin1Char('?')));
}

} // namespace orvat
