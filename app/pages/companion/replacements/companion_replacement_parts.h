#pragma once

#include "app/constants/orvat_text_styles.h"

#include <QIcon>
#include <QString>

class QLabel;

namespace orvat {

// A wrapped, selectable label read out as its text.
QLabel *companionReplacementText(const QString &text, const OrvatTextStyle &style);

} // namespace orvat
