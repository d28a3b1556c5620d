/*
 * A centred, wrapping label on a surface-coloured background that shows or hides itself by whether
 * setReason was given any text.
 */
#include "group_input_restriction_banner.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

namespace orvat {

GroupInputRestrictionBanner::GroupInputRestrictionBanner(QWidget *parent)
    : OrvatLabel(parent)
{
    setObjectName(QStringLiteral("im_group_input_restriction"));
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setFont(OrvatTextStyles::bodySmall.font());
    setContentsMargins(16, 8, 16, 8);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, OrvatColors::surface);
    p.setColor(QPalette::WindowText, OrvatColors::secondaryText);
    setPalette(p);
    hide();
}

void GroupInputRestrictionBanner::setReason(const std::optional<QString> &reason)
{
    // A missing reason and an empty one both become the empty string, so either clears the text
    // and hides the label.
    const QString shown = reason.value_or(QString());
    if (text() != shown) {
        setText(shown);
        setAccessibleName(shown);
    }
    setVisible(!shown.isEmpty());
}

} // namespace orvat
