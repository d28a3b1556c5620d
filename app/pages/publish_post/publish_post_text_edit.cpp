/*
 * Sets up the post's text box and sizes it in lines of its own font, so both size hints follow the
 * font set in the constructor.
 */
#include "publish_post_text_edit.h"

#include "app/constants/orvat_text_styles.h"

namespace orvat {

PublishPostTextEdit::PublishPostTextEdit(QWidget *parent)
    : OrvatLimitedTextEdit(maxLength, parent)
{
    setObjectName(QStringLiteral("publish-post-text"));
    setFont(OrvatTextStyles::bodyMedium.font());
    setTabChangesFocus(true);
    setPlaceholderText(QStringLiteral("分享你的想法…"));
    setAccessibleName(QStringLiteral("分享你的想法…"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize PublishPostTextEdit::sizeHint() const
{
    // With a line spacing of 20 this gives 6 * 20 + 24 = 144, against a minimum of 4 * 20 + 24 =
    // 104.
    const int lines = minLines + 2;
    return {320, lines * fontMetrics().lineSpacing() + 24};
}

QSize PublishPostTextEdit::minimumSizeHint() const
{
    return {120, minLines * fontMetrics().lineSpacing() + 24};
}

} // namespace orvat
