/*
 * Builds the file name for a saved post image by cleaning the asset id character by character,
 * breaking up runs of dots, and joining the result to the post id.
 */
#include "post_image_album_file_name.h"

namespace orvat {

namespace {

bool allowed(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'.' || u == u'_' || u == u'-';
}

QString safeAssetId(const QString &assetId)
{
    QString safe = assetId;
    for (QChar &c : safe) {
        if (!allowed(c))
            c = QLatin1Char('_');
    }
    // A lone dot stays (an extension); two or more in a row go.
    for (qsizetype i = 0; i + 1 < safe.size(); ++i) {
        if (safe.at(i) != QLatin1Char('.') || safe.at(i + 1) != QLatin1Char('.'))
            continue;
        // Leaves i on the first character after the run: "a..b" becomes "a__b", while the dot in
        // "a.jpg" stays.
        while (i < safe.size() && safe.at(i) == QLatin1Char('.'))
            safe[i++] = QLatin1Char('_');
    }
    return safe;
}

} // namespace

QString postImageFileName(qint64 postId, const QString &assetId)
{
    return QStringLiteral("post-%1-%2").arg(postId).arg(safeAssetId(assetId));
}

} // namespace orvat
