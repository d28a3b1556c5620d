/*
 * Builds the small widgets shared by the service person's pages and decides which route a
 * workbench card leads to. Tapping a link row runs a coroutine that pushes its location through
 * the guarded navigation. The row holds its context weakly, so a tap after that widget is gone
 * does nothing.
 */
#include "companion_provider_widgets.h"

#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "framework/async/spawn.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {} // namespace

OrvatIconButton *companionProviderRefreshButton(const QString &tooltip, const QString &objectName)
{
    auto *button = new OrvatIconButton(OrvatGlyph::Refresh, tooltip);
    button->setObjectName(objectName);
    button->setAccessibleName(tooltip);
    return button;
}

QLabel *companionProviderText(const QString &text, const OrvatTextStyle &style,
                              const QString &objectName)
{
    QLabel *label = orvatTextLabel(text, style);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    // An empty object name is skipped, so callers that pass none leave the label unnamed.
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

QCoro::Task<> companionProviderPush(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, std::move(location));
}

MineSettingRow *companionProviderLinkRow(QWidget *context, const QString &title,
                                         const QString &location)
{
    // The tap handler may outlive the context widget; the QPointer turns null when that widget is
    // deleted, and the handler tests it before spawning.
    QPointer<QWidget> owner(context);
    MineSettingRowOptions options;
    options.onTap = [owner, location] {
        if (owner)
            spawn(companionProviderPush(owner, location), QStringLiteral("companion.provider"));
    };
    auto *row = new MineSettingRow(title, options);
    row->setObjectName(QStringLiteral("companion-provider-link"));
    return row;
}

QString companionProviderDestination(const CompanionBooking &booking, bool openRequest)
{
    // The open-request flag is tested before the status: a booking in AWAITING_PAYMENT opens the
    // request page when the flag is true and the claim progress when it is false.
    if (openRequest)
        return AppRoutes::companionRequestPath(booking.id);
    if (booking.status == QLatin1String("CANDIDATE_HELD") ||
        booking.status == QLatin1String("AWAITING_PAYMENT"))
        return AppRoutes::companionClaimProgressPath(booking.id);
    return AppRoutes::companionBookingPath(booking.id);
}

} // namespace orvat
