#pragma once

class QPainter;
class QRectF;

namespace orvat {

// Under a round button's glyph: a faint disc while it is `lit` (hovered or
// open), a darker one while `down`, and the brand-green keyboard focus ring
// just inside `circle` while `ring`.
void paintRoundButtonBackdrop(QPainter &painter, const QRectF &circle, bool lit, bool down,
                              bool ring);

} // namespace orvat
