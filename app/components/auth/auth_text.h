#pragma once

#include "app/components/common/text/orvat_label.h"
#include "auth_style.h"

#include <QString>

namespace orvat {

enum class AuthLabelWrap { SingleLine, Wrap };

// A label in `style`; a wrapping one keeps the style's line height.
OrvatLabel *makeAuthLabel(const QString &text, const AuthTextStyle &style,
                      AuthLabelWrap wrap = AuthLabelWrap::SingleLine);

// `text` as rich text in `style`'s line height, escaped.
QString authRichText(const QString &text, const AuthTextStyle &style);

} // namespace orvat
