/*
 * Holds the small visual pieces that the history pages share. The refresh button and the rule are
 * plain factories, while the tinted block owns a column layout that callers fill and paints its
 * background behind whatever they add.
 */
#include "companion_history_look.h"

#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/constants/orvat_colors.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvat {

namespace {

class Divider : public QWidget
{
public:
    // An odd height leaves one middle row: 9 / 2 is 4, so the rule has 4 pixels above it and 4
    // below.
    Divider() { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, height() / 2, width(), 1), OrvatColors::outline);
    }
};

} // namespace

OrvatIconButton *companionHistoryRefreshButton(const QString &tooltip)
{
    return new OrvatIconButton(OrvatGlyph::Refresh, tooltip);
}

CompanionHistoryTint::CompanionHistoryTint(const QColor &tint, QWidget *parent)
    : QWidget(parent)
    , m_tint(tint)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(14, 12, 14, 12);
    m_column->setSpacing(6);
}

void CompanionHistoryTint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a pen the fill reaches the widget's edge and has no outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_tint);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

QWidget *companionHistoryDivider()
{
    auto *divider = new Divider;
    divider->setObjectName(QStringLiteral("companion-history-divider"));
    return divider;
}

} // namespace orvat
