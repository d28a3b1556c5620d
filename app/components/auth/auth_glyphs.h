#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace orvat {

// The line glyphs of the signed-out and onboarding pages, on the kit's 24-unit grid.
enum class AuthGlyph {
    Eye,       // the password is shown
    EyeOff,    // the password is hidden
    Person,    // an avatar without an image
    CameraAdd, // choose an image
};

void paintAuthGlyph(QPainter &painter, AuthGlyph glyph, const QRectF &box, const QColor &color);
QIcon authGlyphIcon(AuthGlyph glyph, const QColor &color);

// The agreement box: a filled circle with a check when ticked, a thin ring
// when not, centred in `box`.
void paintAgreementMark(QPainter &painter, const QRectF &box, bool ticked);

} // namespace orvat
