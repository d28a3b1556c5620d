#include "companion_replacement_parts.h"

#include "app/components/common/text/orvat_text_label.h"
#include "app/components/companion/companion_refresh_icon.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace orvat {

QLabel *companionReplacementText(const QString &text, const OrvatTextStyle &style)
{
    QLabel *label = orvatTextLabel(text, style);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAccessibleName(text);
    return label;
}

} // namespace orvat
