#include "outlined_card.h"

#include "app/constants/orvat_colors.h"

#include <QWidget>

namespace orvat {

QWidget *outlinedCard(const QString &key, QWidget *parent)
{
    auto *card = new QWidget(parent);
    card->setObjectName(key);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; "
                                       "border-radius: 12px; }")
                            .arg(key, OrvatColors::surface.name(), OrvatColors::outline.name()));
    return card;
}

} // namespace orvat
