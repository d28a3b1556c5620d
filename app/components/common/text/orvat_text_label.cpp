/*
 * Builds labels in a given text style, the selectable one being the plain one with mouse selection
 * and an accessible name added.
 */
#include "orvat_text_label.h"

#include "app/components/common/text/orvat_label.h"

#include <QLabel>

namespace orvat {

QLabel *orvatTextLabel(const QString &text, const OrvatTextStyle &style, QWidget *parent)
{
    auto *label = new OrvatLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(style.font());
    // Changing a copy of the label's palette leaves its other colour roles as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

QLabel *orvatSelectableText(const QString &text, const OrvatTextStyle &style, QWidget *parent)
{
    QLabel *label = orvatTextLabel(text, style, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAccessibleName(text);
    return label;
}

} // namespace orvat
