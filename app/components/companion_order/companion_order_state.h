#pragma once

#include <QString>

namespace orvat {

// How an order's state reads for its viewer: a glyph name, a title and a line
// of explanation.
struct CompanionOrderState
{
    QString icon;
    QString title;
    QString description;

    friend bool operator==(const CompanionOrderState &, const CompanionOrderState &) = default;
};

// The viewer is the service person for "provider", the on-site contact for
// "delegate" and the buyer for anything else.
CompanionOrderState companionOrderState(const QString &status, const QString &viewerRole,
                                        const QString &serviceType);

// The booking page's title by the viewer's role, else by status.
QString companionOrderDetailTitle(const QString &status, const QString &viewerRole);
// The title while no booking is loaded.
QString companionOrderDetailTitleUnloaded();

} // namespace orvat
