/*
 * Builds a group read member from optional profile fields, settling the shown name once.
 */
#include "im_group_read_members.h"

namespace orvat {

ImGroupReadMember ImGroupReadMember::fromFields(const QString &userId,
                                                const std::optional<QString> &nickname,
                                                const std::optional<QString> &avatarUrl,
                                                const std::optional<QString> &nameCard)
{
    QString name;
    for (const QString &candidate :
         {nickname.value_or(QString()), nameCard.value_or(QString()), userId}) {
        // If every candidate is blank, name ends as the empty string. The user id itself is stored
        // untrimmed.
        name = candidate.trimmed();
        if (!name.isEmpty())
            break;
    }
    return ImGroupReadMember{userId, name, avatarUrl.value_or(QString())};
}

} // namespace orvat
