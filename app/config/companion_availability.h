#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvat {

// The three switches of the companion service that decide what stays usable
// while it is partly off. The companion status model hands these over.
struct CompanionSwitches
{
    bool enabled = false;        // the service is on
    bool historyEnabled = false; // past orders may still be viewed
    bool salesEnabled = false;   // new bookings may be made
};

// The part of `path` inside the companion area ("/" for the area itself), or
// nothing when the path is outside it. Absolute URLs are read by their path.
// Segments keep their encoded slashes ("a%2Fb" is one segment).
std::optional<QString> companionRelativePath(const QString &path);
bool isCompanionPath(const QString &path);

bool allowsCompanionRequest(const CompanionSwitches &status, const QString &path,
                            const QByteArray &method);
bool allowsCompanionRoute(const CompanionSwitches &status, const QString &location);

// Absent texts never match.
bool isCompanionNotification(const std::optional<QString> &type,
                             const std::optional<QString> &eventType);
bool isHiddenCompanionNotification(const std::optional<QString> &type,
                                   const std::optional<QString> &eventType,
                                   const std::optional<CompanionSwitches> &status);

} // namespace orvat
