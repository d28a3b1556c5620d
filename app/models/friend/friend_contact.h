#pragma once

#include "friend_candidate.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// What the platform lets the app do with the address book.
enum class FriendContactPermissionState {
    granted,
    denied, // refused, may be asked again
    permanentlyDenied,
    restricted,
    unsupported, // this platform has no address book (the desktop)
};

// One read of the address book. Names stay on the device.
struct FriendContactReadResult
{
    FriendContactPermissionState permissionState = FriendContactPermissionState::unsupported;
    QList<FriendContactPhone> contacts;       // E.164 numbers, by client reference
    QHash<QString, QString> namesByClientRef; // never sent
    qint64 skippedCount = 0;
    bool truncated = false;

    friend bool operator==(const FriendContactReadResult &,
                           const FriendContactReadResult &) = default;
};

// A user the service revealed for one of the contacts.
struct ContactFriendMatch
{
    FriendCandidate candidate;
    QString contactName; // empty when the contact has none
    QString maskedPhone;

    // "通讯录：", the name and " · " when there is one, then the masked number.
    QString contactLabel() const;

    friend bool operator==(const ContactFriendMatch &, const ContactFriendMatch &) = default;
};

// A mainland mobile number as "+861XXXXXXXXXX", or none.
std::optional<QString> normalizeContactPhone(const QString &raw);
// "138****0001", or "号码已隐藏" when the number is no mainland mobile.
QString maskContactPhone(const QString &raw);

// A contact's name as a match shows it: trimmed; nothing when the whole name
// is itself a mainland mobile number; otherwise with every mainland mobile
// number in it masked, so no number leaks through a name.
QString contactShownName(const QString &name);
// The line under a match: "通讯录：", the shown name and " · " when there is
// one, then the masked number of `phone`.
QString contactDisplayName(const QString &name, const QString &phone);

} // namespace orvat
