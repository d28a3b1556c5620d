#include "orvat_label.h"

namespace orvat {

OrvatLabel::OrvatLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

OrvatLabel::OrvatLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    // Plain before the text is set: a text that looks like markup is never
    // laid out as such, not even once.
    setTextFormat(Qt::PlainText);
    setText(text);
}

void useBuiltMarkup(QLabel *label)
{
    label->setProperty(kBuiltMarkupProperty, true);
    label->setTextFormat(Qt::RichText);
}

} // namespace orvat
