#pragma once

#include <QLabel>

namespace orvat {

// The heading over a section of the support pages ("常见问题", "意见反馈").
class SupportSectionLabel : public QLabel
{
    Q_OBJECT
public:
    explicit SupportSectionLabel(const QString &text, QWidget *parent = nullptr);
};

} // namespace orvat
