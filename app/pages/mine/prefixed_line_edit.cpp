/*
 * Draws a fixed prefix inside a line edit while keeping it out of text(). The left text margin is
 * set to the prefix's width, which moves the typed text aside, and paintEvent() fills that gap.
 * Both measure with the current font, so a font change calls for reservePrefixRoom() again.
 */
#include "prefixed_line_edit.h"

#include <QPainter>
#include <QStyleOptionFrame>

namespace orvat {

PrefixedLineEdit::PrefixedLineEdit(const QString &prefix, QWidget *parent)
    : QLineEdit(parent)
    , m_prefix(prefix)
{
    setAccessibleDescription(prefix.trimmed());
    reservePrefixRoom();
}

void PrefixedLineEdit::reservePrefixRoom()
{
    // Only the left margin is replaced, not added to, so repeated calls do not widen it.
    const QMargins margins = textMargins();
    setTextMargins(fontMetrics().horizontalAdvance(m_prefix), margins.top(), margins.right(),
                   margins.bottom());
}

void PrefixedLineEdit::paintEvent(QPaintEvent *event)
{
    // The base class paints first; its background would otherwise cover the prefix.
    QLineEdit::paintEvent(event);
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    QPainter painter(this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    // The text starts after the left text margin, which the prefix fills; line
    // edits keep 2 pixels before their text.
    const int width = fontMetrics().horizontalAdvance(m_prefix);
    painter.drawText(QRect(area.left() + 2, area.top(), width, area.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_prefix);
}

} // namespace orvat
