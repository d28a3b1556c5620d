/*
 * Builds a styled label without a parent, so the caller owns it until a layout or parent widget
 * takes it.
 */
#include "support_text_label.h"

namespace orvat {

QLabel *supportTextLabel(const QString &text, const OrvatTextStyle &style)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(style.font());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, style.color);
    label->setPalette(p);
    return label;
}

} // namespace orvat
