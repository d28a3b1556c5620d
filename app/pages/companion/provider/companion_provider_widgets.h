#pragma once

#include "app/models/companion/companion_booking.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QWidget;

namespace orvat {

class MineSettingRow;
class OrvatIconButton;
struct OrvatTextStyle;

// Small pieces the service person's pages share.

// The app bar's refresh action: a circular arrow named by `tooltip`.
OrvatIconButton *companionProviderRefreshButton(const QString &tooltip, const QString &objectName);
// A wrapping text line named after its text.
QLabel *companionProviderText(const QString &text, const OrvatTextStyle &style,
                              const QString &objectName = {});
// A settings row that opens `location` through the guarded push.
MineSettingRow *companionProviderLinkRow(QWidget *context, const QString &title,
                                         const QString &location);
// Pushes `location` through the guarded push; resolves when its page is closed.
QCoro::Task<> companionProviderPush(QPointer<QWidget> context, QString location);

// Where a workbench card leads: the request page for an open request, the
// claim progress for an own order the buyer has not yet paid
// (CANDIDATE_HELD, AWAITING_PAYMENT), else the order page.
QString companionProviderDestination(const CompanionBooking &booking, bool openRequest);

} // namespace orvat
