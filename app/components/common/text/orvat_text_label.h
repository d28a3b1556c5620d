#pragma once

#include "app/constants/orvat_text_styles.h"

#include <QString>

class QLabel;
class QWidget;

namespace orvat {

// A label of plain text (never rich text, whatever it holds) in one of the
// kit's text styles and its colour, wrapping at the available width.
QLabel *orvatTextLabel(const QString &text, const OrvatTextStyle &style, QWidget *parent = nullptr);

// The same label, selectable with the mouse and read out as its text (a later
// setText must set the accessible name again).
QLabel *orvatSelectableText(const QString &text, const OrvatTextStyle &style,
                            QWidget *parent = nullptr);

} // namespace orvat
