/*
 * Passes a fixed pill style to MineStatusBadge, then names the widget and installs companion
 * accessibility when it is built.
 */
#include "companion_badge.h"

#include "companion_accessible.h"

namespace orvat {

CompanionBadge::CompanionBadge(const QString &label, const QColor &color, QWidget *parent)
    : MineStatusBadge(label, color, Style{.weight = 700, .radius = 24, .padX = 10}, parent)
{
    setObjectName(QStringLiteral("companion-badge"));
    installCompanionAccessibility();
}

} // namespace orvat
