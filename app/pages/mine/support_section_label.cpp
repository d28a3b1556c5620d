/*
 * Styles a section heading, with twice the space above it (20) as below (10), so that it reads as
 * part of what follows.
 */
#include "support_section_label.h"

#include "app/constants/orvat_text_styles.h"

namespace orvat {

SupportSectionLabel::SupportSectionLabel(const QString &text, QWidget *parent)
    : OrvatLabel(text, parent)
{
    setObjectName(QStringLiteral("support_section_label"));
    setFont(OrvatTextStyles::titleMedium.font());
    QPalette p = palette();
    p.setColor(QPalette::WindowText, OrvatColors::text);
    setPalette(p);
    setContentsMargins(4, 20, 4, 10);
}

} // namespace orvat
