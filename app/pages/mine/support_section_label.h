#pragma once

#include "app/components/common/text/orvat_label.h"

#include <QLabel>

namespace orvat {

// The heading over a section of the support pages ("常见问题", "意见反馈").
class SupportSectionLabel : public OrvatLabel
{
    Q_OBJECT
public:
    explicit SupportSectionLabel(const QString &text, QWidget *parent = nullptr);
};

} // namespace orvat
