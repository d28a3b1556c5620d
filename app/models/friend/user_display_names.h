#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace orvat {

// Who a name is asked for; every part is optional.
struct UserNameQuery
{
    std::optional<QString> userId; // compared by its text
    std::optional<QString> imUserId;
    std::optional<qint64> creatorId;
    // A deleted account never shows a remark.
    bool deleted = false;
};

// The one answer to "what name does this user show": the user's remark for a
// friend wins over the name the screen was given. Immutable.
class UserDisplayNames
{
public:
    UserDisplayNames() = default;
    UserDisplayNames(QHash<QString, QString> byUserId, QHash<QString, QString> byImUserId,
                     QHash<qint64, QString> byCreatorId);

    // The first remark found by user id, then trimmed IM user id, then
    // creator id (each only when given), trimmed; `name` when there is none,
    // it is blank, or the account is deleted. Screens pass their own fixed
    // texts for deleted or ended accounts as `name`.
    QString resolve(const QString &name, const UserNameQuery &query = {}) const;

    const QHash<QString, QString> &byUserId() const { return m_byUserId; }
    const QHash<QString, QString> &byImUserId() const { return m_byImUserId; }
    const QHash<qint64, QString> &byCreatorId() const { return m_byCreatorId; }

    friend bool operator==(const UserDisplayNames &, const UserDisplayNames &) = default;

private:
    QHash<QString, QString> m_byUserId;
    QHash<QString, QString> m_byImUserId;
    QHash<qint64, QString> m_byCreatorId;
};

} // namespace orvat
