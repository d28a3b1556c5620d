/*
 * Makes labels in a given style, using rich text only where a wrapping label needs its own line
 * height.
 */
#include "auth_text.h"

#include "app/components/common/text/orvat_label.h"


namespace orvat {

QString authRichText(const QString &text, const AuthTextStyle &style)
{
    // The fraction is cut off: 1.25 gives 125.
    const int percent = style.height > 0 ? int(style.height * 100) : 100;
    return QStringLiteral("<div style=\"line-height:%1%\">%2</div>")
        .arg(percent)
        .arg(text.toHtmlEscaped());
}

OrvatLabel *makeAuthLabel(const QString &text, const AuthTextStyle &style, AuthLabelWrap wrap)
{
    auto *label = new OrvatLabel;
    label->setFont(style.font());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, style.color);
    label->setPalette(p);
    if (wrap == AuthLabelWrap::Wrap) {
        label->setWordWrap(true);
        if (style.height > 0) {
            useBuiltMarkup(label);
            label->setText(authRichText(text, style));
            // The label's text is now markup, so the plain text is given as its name.
            label->setAccessibleName(text);
            return label;
        }
    } else if (style.height > 0) {
        // One line needs no markup, just enough height.
        label->setMinimumHeight(style.lineHeight());
    }
    label->setText(text);
    return label;
}

} // namespace orvat
