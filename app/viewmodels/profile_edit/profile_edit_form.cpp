/*
 * Plain functions with no state that turn profile values into what the editor shows or sends, and
 * back. Dates go out through profileDateValue() and come in through parseProfileBirthday(), which
 * reports unusable text as an empty optional. For an avatar, the result of profileAvatarMimeType()
 * is meant to feed profileAvatarFileName(), which compares it with lower-case names.
 */
#include "profile_edit_form.h"

#include <algorithm>

namespace orvat {

QString profileGenderLabel(const QString &code)
{
    if (code == QLatin1String("male"))
        return QStringLiteral("男");
    if (code == QLatin1String("female"))
        return QStringLiteral("女");
    return QStringLiteral("不公开");
}

QList<ProfileGenderOption> profileGenderOptions()
{
    return {{QStringLiteral("male"), QStringLiteral("男")},
            {QStringLiteral("female"), QStringLiteral("女")},
            {QStringLiteral("unknown"), QStringLiteral("保密")}};
}

QString profileDateValue(QDate date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> parseProfileBirthday(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    // "2001-02-03" alone or at the head of a date and time.
    QDate date = QDate::fromString(trimmed.left(10), Qt::ISODate);
    // The first ten characters may parse even when more digits follow, so "2001-02-03T08:00"
    // passes while "2001-02-0312" is rejected.
    if (trimmed.size() > 10 && trimmed.at(10) != QLatin1Char('T') &&
        trimmed.at(10) != QLatin1Char(' '))
        date = {};
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QDate clampProfileDate(QDate date, QDate min, QDate max)
{
    // std::clamp requires min to be no later than max; otherwise the behaviour is undefined.
    return std::clamp(date, min, max);
}

QDate defaultProfileBirthday(QDate today)
{
    const int year = today.year() - 20;
    // Limiting the day keeps the date valid: 29 February 2120 leads to 2100, which has no such
    // day, so the 28th is used.
    const int day = std::min(today.day(), QDate(year, today.month(), 1).daysInMonth());
    return QDate(year, today.month(), day);
}

QString profileAvatarMimeType(const QString &declared, const QString &name)
{
    const QString type = declared.trimmed().toLower();
    // A declared type wins over the name's extension and is returned in lower case without
    // checking that it is an image type.
    if (!type.isEmpty())
        return type;
    const QString lower = name.trimmed().toLower();
    if (lower.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (lower.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

QString profileAvatarFileName(const QString &pickedName, const QString &mimeType)
{
    const QString trimmed = pickedName.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    if (mimeType == QLatin1String("image/png"))
        return QStringLiteral("avatar.png");
    if (mimeType == QLatin1String("image/webp"))
        return QStringLiteral("avatar.webp");
    return QStringLiteral("avatar.jpg");
}

} // namespace orvat
