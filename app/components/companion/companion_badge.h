#pragma once

#include "app/constants/orvat_colors.h"

#include <QColor>
#include <QWidget>

namespace orvat {

// A small pill (radius 24): the label in bold in `color` on the colour at low
// opacity. The theme's text colour unless told otherwise.
class CompanionBadge : public QWidget
{
    Q_OBJECT
public:
    explicit CompanionBadge(const QString &label, const QColor &color = OrvatColors::text,
                            QWidget *parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString &label);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QColor m_color;
};

} // namespace orvat
