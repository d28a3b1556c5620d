/*
 * Keeps the fixed list of built-in avatar ids and derives asset paths from them.
 */
#include "builtin_avatars.h"

namespace orvat::BuiltinAvatars {

const QStringList &ids()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList list{
        QStringLiteral("avatar_xianxia_01"),          QStringLiteral("avatar_xianxia_02"),
        QStringLiteral("avatar_xianxia_03"),          QStringLiteral("avatar_xianxia_04"),
        QStringLiteral("avatar_spirit_beast_01"),     QStringLiteral("avatar_spirit_beast_02"),
        QStringLiteral("avatar_anime_fantasy_01"),    QStringLiteral("avatar_anime_fantasy_02"),
        QStringLiteral("avatar_cyber_mecha_01"),      QStringLiteral("avatar_cyber_mecha_02"),
        QStringLiteral("avatar_fantasy_creature_01"), QStringLiteral("avatar_fantasy_creature_02"),
    };
    return list;
}

bool contains(const QString &id)
{
    // Compares whole ids with regard to case.
    return ids().contains(id);
}

QString assetPath(const QString &id)
{
    // Does not consult the list: any id gives a path, such as
    // "assets/images/avatar/avatar_xianxia_01.webp", so contains must answer whether the avatar is
    // built in.
    return QStringLiteral("assets/images/avatar/") + id + QStringLiteral(".webp");
}

} // namespace orvat::BuiltinAvatars
