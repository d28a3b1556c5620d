/*
 * An eye button that does not switch itself: a click asks for the opposite state, and the look
 * changes once setShown() is called.
 */
#include "password_visibility_button.h"

namespace orvat {

namespace {
const QColor kEyeColor(0x8E, 0x8E, 0x93);
} // namespace

PasswordVisibilityButton::PasswordVisibilityButton(const QString &key, QWidget *parent)
    : OrvatIconButton(OrvatGlyph::EyeOff, QStringLiteral("显示密码"), parent)
{
    if (!key.isEmpty())
        setObjectName(key);
    setGlyphSize(20);
    setColor(kEyeColor);
    // Brings flag, glyph and tooltip into step from the start.
    setShown(false);
    connect(this, &QAbstractButton::clicked, this, [this] { emit toggleRequested(!m_shown); });
}

void PasswordVisibilityButton::setShown(bool shown)
{
    m_shown = shown;
    setGlyph(shown ? OrvatGlyph::Eye : OrvatGlyph::EyeOff);
    setTooltipText(shown ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码"));
}

} // namespace orvat
