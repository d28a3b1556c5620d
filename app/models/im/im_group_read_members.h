#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// A member who read (or did not read) a group message.
struct ImGroupReadMember
{
    QString userId;
    QString displayName;
    QString avatarUrl; // "" when not given

    // The shown name is the first of nickname, name card and user id that is
    // not blank, trimmed.
    static ImGroupReadMember fromFields(const QString &userId,
                                        const std::optional<QString> &nickname,
                                        const std::optional<QString> &avatarUrl,
                                        const std::optional<QString> &nameCard = std::nullopt);

    friend bool operator==(const ImGroupReadMember &, const ImGroupReadMember &) = default;
};

struct ImGroupReadMemberPage
{
    QList<ImGroupReadMember> members;
    QString nextCursor;
    bool finished = false;
};

} // namespace orvat
