#pragma once

#include <QSet>
#include <QString>

namespace orvat {

// What the app trusts about one group's screen-capture notices: the group on
// both sides and the service accounts allowed to post notices into it.
struct ImGroupCaptureTrust
{
    qint64 chatGroupId = 0;
    QString providerGroupId; // the IM group id
    QSet<QString> trustedSenderAccounts;

    friend bool operator==(const ImGroupCaptureTrust &, const ImGroupCaptureTrust &) = default;
};

} // namespace orvat
