#pragma once

#include "app/constants/orvat_text_styles.h"

#include <QLabel>

namespace orvat {

// A wrapping plain-text label in `style`, as the support pages set their
// captions and hints: markup in the text is shown, never interpreted.
QLabel *supportTextLabel(const QString &text, const OrvatTextStyle &style);

} // namespace orvat
