/*
 * Gives a widget the card look through a style sheet whose selector is the widget's own object
 * name.
 */
#include "outlined_card.h"

#include "app/constants/orvat_colors.h"

#include <QWidget>

namespace orvat {

QWidget *outlinedCard(const QString &key, QWidget *parent)
{
    auto *card = new QWidget(parent);
    styleAsOutlinedCard(card, key);
    return card;
}

void styleAsOutlinedCard(QWidget *widget, const QString &key)
{
    widget->setObjectName(key);
    // Without this attribute a plain QWidget subclass does not paint the background and border
    // from its style sheet.
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; "
                                         "border-radius: 12px; }")
                              .arg(key, OrvatColors::surface.name(), OrvatColors::outline.name()));
}

} // namespace orvat
