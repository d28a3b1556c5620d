/*
 * Turns a creator's raw level and tags into display text, with the same placeholder when nothing
 * usable is left.
 */
#include "creator_profile_info.h"

#include <QRegularExpression>
#include <QSet>

namespace orvat {

QString creatorLevelLabel(const std::optional<QString> &level)
{
    // Anchored at both ends: " LV3 " becomes "lv3" and gives "Lv.3", while "lv5" or "lv12" gives
    // the placeholder.
    static const QRegularExpression pattern(QStringLiteral("^lv([1-4])$"));
    const QRegularExpressionMatch match =
        pattern.match(level.value_or(QString()).trimmed().toLower());
    if (!match.hasMatch())
        return QStringLiteral("暂未设置");
    return QStringLiteral("Lv.") + match.captured(1);
}

QString creatorTagsText(const QStringList &tags)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &tag : tags) {
        const QString trimmed = tag.trimmed();
        // Compares after trimming, so "a ", " a" and "b" give "a | b".
        if (trimmed.isEmpty() || seen.contains(trimmed))
            continue;
        seen.insert(trimmed);
        kept.append(trimmed);
    }
    return kept.isEmpty() ? QStringLiteral("暂未设置") : kept.join(QStringLiteral(" | "));
}

} // namespace orvat
