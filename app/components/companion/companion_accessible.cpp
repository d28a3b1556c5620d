/*
 * Tells Qt's accessibility layer which role to report for certain companion widgets, through a
 * factory that picks them by class name or object name.
 */
#include "companion_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace orvat {

namespace {

QAccessibleInterface *companionAccessible(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("orvat::CompanionBadge") ||
        className == QLatin1String("orvat::CompanionStepStrip"))
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    if (className == QLatin1String("orvat::CompanionCover"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1String("QWidget") &&
        widget->objectName() == QLatin1String("companion-error-banner"))
        return new QAccessibleWidget(widget, QAccessible::AlertMessage);
    // Null means "not ours": Qt then goes on to other factories and to the superclass names of the
    // object.
    return nullptr;
}

} // namespace

void installCompanionAccessibility()
{
    static const bool installed = [] {
        // Runs inside a static's initialiser, so repeated calls do not install the factory twice.
        QAccessible::installFactory(&companionAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace orvat
