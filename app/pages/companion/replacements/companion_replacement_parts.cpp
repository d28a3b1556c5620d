/*
 * Makes the replacement pages' text labels by passing text and style to the shared selectable-text
 * helper.
 */
#include "companion_replacement_parts.h"

#include "app/components/common/text/orvat_text_label.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace orvat {

QLabel *companionReplacementText(const QString &text, const OrvatTextStyle &style)
{
    return orvatSelectableText(text, style);
}

} // namespace orvat
