#include "password_visibility_button.h"

#include "auth_glyphs.h"

namespace orvat {

namespace {
const QColor kEyeColor(0x8E, 0x8E, 0x93);
} // namespace

PasswordVisibilityButton::PasswordVisibilityButton(const QString &key, QWidget *parent)
    : OrvatIconButton(OrvatGlyph::Search, QStringLiteral("显示密码"), parent)
{
    if (!key.isEmpty())
        setObjectName(key);
    setGlyphSize(20);
    setShown(false);
    connect(this, &QAbstractButton::clicked, this, [this] { emit toggleRequested(!m_shown); });
}

void PasswordVisibilityButton::setShown(bool shown)
{
    m_shown = shown;
    setCustomIcon(authGlyphIcon(shown ? AuthGlyph::Eye : AuthGlyph::EyeOff, kEyeColor));
    setTooltipText(shown ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码"));
}

} // namespace orvat
