#pragma once

#include "file_choice.h"

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

namespace orvat {

// The XDG desktop portal's file filter, "(sa(us))" on the bus: a name shown to
// the user and its rules, each a glob pattern (0) or a MIME type (1).
struct PortalFilterRule
{
    uint kind = 0;
    QString pattern;

    bool operator==(const PortalFilterRule &) const = default;
};

struct PortalFilter
{
    QString name;
    QList<PortalFilterRule> rules;

    bool operator==(const PortalFilter &) const = default;
};

// Registers the types above with Qt's D-Bus marshalling; safe to call again.
void registerPortalFilterTypes();

// One glob per extension; globs match case-sensitively, so "png" becomes
// "*.[pP][nN][gG]" to find "A.PNG" as Qt's dialog does.
PortalFilter toPortalFilter(const FileTypeFilter &filter);

QDBusArgument &operator<<(QDBusArgument &argument, const PortalFilterRule &rule);
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalFilterRule &rule);
QDBusArgument &operator<<(QDBusArgument &argument, const PortalFilter &filter);
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalFilter &filter);

} // namespace orvat

Q_DECLARE_METATYPE(orvat::PortalFilterRule)
Q_DECLARE_METATYPE(orvat::PortalFilter)
