#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace orvat {

// Integers of any length written in decimal, compared without ever passing
// through a fixed-width integer (event sequences outgrow 64 bits).
namespace decimal_text {
// The canonical form ("-" only for negatives, no leading zeros) of an
// optionally signed run of ASCII digits; nothing for anything else.
std::optional<QString> canonical(const QString &text);
// Compares two canonical forms: negative, zero or positive.
int compare(const QString &a, const QString &b);
} // namespace decimal_text

// One friend or group event of the desktop social feed.
struct DesktopSocialEvent
{
    QString sequence;  // canonical decimal, greater than 0
    QString eventType; // "friend.request", "group.invitation", ...
    // Exactly the raw `destination` and `group_id` values (null when absent).
    nlohmann::json destination;
    bool notify = false;

    // "friend" for friend events, "group" for the rest.
    QString category() const;
    // The destination map as text: events with equal maps share one refresh.
    QString destinationKey() const;

    // Fails with FormatException "Invalid desktop event" for anything but an
    // object with a positive integer sequence and one of the known types.
    static DesktopSocialEvent fromJson(const nlohmann::json &json);
};

// One page of the feed.
struct DesktopSocialPage
{
    QList<DesktopSocialEvent> items;
    std::optional<QString> nextCursor; // the value's text, not yet checked
    bool hasMore = false;

    // One malformed event fails the whole page.
    static DesktopSocialPage fromJson(const nlohmann::json &json);
};

// The location a social event or its detail leads to; "/messages" for
// anything unknown, including a group detail without a usable group id.
QString desktopSocialRoute(const nlohmann::json &destination);

} // namespace orvat
