#pragma once

#include "app/components/mine/mine_status_badge.h"
#include "app/constants/orvat_colors.h"

namespace orvat {

// The companion pages' status pill: the label in bold, fully rounded, in the
// theme's text colour unless told otherwise.
class CompanionBadge : public MineStatusBadge
{
    Q_OBJECT
public:
    explicit CompanionBadge(const QString &label, const QColor &color = OrvatColors::text,
                            QWidget *parent = nullptr);
};

} // namespace orvat
