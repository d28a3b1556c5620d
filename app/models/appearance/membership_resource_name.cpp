/*
 * Picks the display name for a frame or theme id by the number after its last underscore, with
 * null and "default" answered beforehand.
 */
#include "membership_resource_name.h"

#include <QStringList>

namespace orvat {

QString membershipResourceName(const std::optional<QString> &id)
{
    if (!id)
        return QStringLiteral("不佩戴");
    if (*id == QLatin1String("default"))
        return QStringLiteral("默认主题");
    static const QStringList frames{QStringLiteral("林间"), QStringLiteral("暖金"),
                                    QStringLiteral("海盐"), QStringLiteral("花语"),
                                    QStringLiteral("星雾"), QStringLiteral("晚霞")};
    static const QStringList themes{QStringLiteral("青苔"), QStringLiteral("晴日"),
                                    QStringLiteral("静夜")};
    const QString unavailable = QStringLiteral("资源暂不可用");
    const qsizetype underscore = id->lastIndexOf(QLatin1Char('_'));
    if (underscore < 0)
        return unavailable;
    bool ok = false;
    // toInt clears ok for an empty or non-numeric ending, so "member_theme_" is unavailable.
    const int number = id->mid(underscore + 1).toInt(&ok);
    const QStringList &names = id->startsWith(QLatin1String("member_frame_")) ? frames : themes;
    // Numbers start at 1 and the lists at 0: "member_theme_02" gives "晴日", while "member_theme_04"
    // exceeds the three names and is unavailable.
    if (!ok || number < 1 || number > names.size())
        return unavailable;
    return names.at(number - 1);
}

} // namespace orvat
