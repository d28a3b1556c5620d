#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// An IM group the REST service authorised, to be created on the IM service.
struct ImGroupCreationRequest
{
    QString providerGroupId;
    QString groupType;
    QString groupName;
    QStringList initialMemberImUserIds;
    QString creationId;
    std::optional<QString> avatarUrl;

    // Group id, type, name and creation id are not blank.
    bool isUsable() const;
    // Trimmed, blanks and repeats dropped (the first kept).
    QStringList normalizedInitialMemberImUserIds() const;
    // "orvat:cg:" followed by the trimmed creation id.
    QString callbackIntroduction() const;
};

struct ImCreatedGroup
{
    QString providerGroupId;

    friend bool operator==(const ImCreatedGroup &, const ImCreatedGroup &) = default;
};

} // namespace orvat
