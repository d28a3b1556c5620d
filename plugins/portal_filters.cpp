/*
 * Turns file type filters into the portal's form and teaches Qt's D-Bus layer to write and read
 * that form. toPortalFilter builds the rules, and the stream operators carry them over the bus, a
 * filter streaming its rules through the rule's own operators. Writing and reading must keep the
 * same field order, which is also the order in the bus signature.
 */
#include "portal_filters.h"

#include <QDBusMetaType>

namespace orvat {

void registerPortalFilterTypes()
{
    // The list types need a registration of their own; registering the element type does not cover
    // them.
    qDBusRegisterMetaType<PortalFilterRule>();
    qDBusRegisterMetaType<QList<PortalFilterRule>>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<QList<PortalFilter>>();
}

namespace {
QString caseInsensitiveGlob(const QString &extension)
{
    QString glob = QStringLiteral("*.");
    for (const QChar c : extension) {
        // Characters that are not letters go in unchanged: "mp3" gives "*.[mM][pP]3".
        if (c.isLetter())
            glob += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            glob += c;
    }
    return glob;
}
} // namespace

PortalFilter toPortalFilter(const FileTypeFilter &filter)
{
    PortalFilter portal{filter.label, {}};
    for (const QString &extension : filter.extensions)
        portal.rules.append({0, caseInsensitiveGlob(extension)});
    return portal;
}

QDBusArgument &operator<<(QDBusArgument &argument, const PortalFilterRule &rule)
{
    argument.beginStructure();
    argument << rule.kind << rule.pattern;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalFilterRule &rule)
{
    argument.beginStructure();
    argument >> rule.kind >> rule.pattern;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const PortalFilter &filter)
{
    argument.beginStructure();
    argument << filter.name << filter.rules;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalFilter &filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.rules;
    argument.endStructure();
    return argument;
}

} // namespace orvat
