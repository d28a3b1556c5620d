/*
 * Looks up a user's remark in three maps that are stored as given, without trimming keys or
 * remarks.
 */
#include "user_display_names.h"

namespace orvat {

UserDisplayNames::UserDisplayNames(QHash<QString, QString> byUserId,
                                   QHash<QString, QString> byImUserId,
                                   QHash<qint64, QString> byCreatorId)
    : m_byUserId(std::move(byUserId))
    , m_byImUserId(std::move(byImUserId))
    , m_byCreatorId(std::move(byCreatorId))
{}

QString UserDisplayNames::resolve(const QString &name, const UserNameQuery &query) const
{
    if (query.deleted)
        return name;
    std::optional<QString> remark;
    // The first map holding the key decides. If user id "7" has a blank remark, the IM and creator
    // maps are not tried and the given name is returned, untrimmed.
    if (query.userId && m_byUserId.contains(*query.userId))
        remark = m_byUserId.value(*query.userId);
    else if (query.imUserId && m_byImUserId.contains(query.imUserId->trimmed()))
        remark = m_byImUserId.value(query.imUserId->trimmed());
    else if (query.creatorId && m_byCreatorId.contains(*query.creatorId))
        remark = m_byCreatorId.value(*query.creatorId);
    const QString trimmed = remark.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? name : trimmed;
}

} // namespace orvat
