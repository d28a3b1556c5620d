#pragma once

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_text_styles.h"

#include <QColor>
#include <QLabel>
#include <QWidget>

namespace orvat {

// Plain text in one style with the style's line height, wrapping at the
// available width ("\n" starts a new line). A label, so assistive
// technology reads its text.
class SpacedTextLabel : public OrvatLabel
{
public:
    SpacedTextLabel(const QString &text, const OrvatTextStyle &style, QWidget *parent = nullptr);

    void setTextStyle(const OrvatTextStyle &style);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal lineHeight() const;

    OrvatTextStyle m_style;
};

// Paints `color` outside a rounded rectangle of `radius` over its parent's
// area, so a picture under it shows round corners on that background.
class CornerMask : public QWidget
{
public:
    CornerMask(int radius, QColor color, QWidget *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_radius;
    QColor m_color;
};

} // namespace orvat
