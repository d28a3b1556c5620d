#pragma once

#include <QString>

namespace orvat {

enum class OrvatInputKind {
    // Forms: white, 12-pixel corners, outlined in the line colour.
    Standard,
    // Search boxes: filled with the page background, round ends, no outline
    // until focused, a search glyph at the start.
    Search,
};

// How an OrvatInputField frames its editor: hint (placeholder), label and kind.
// Inner spacing is 12 on all sides; focus outlines the box in brand green and
// an error outlines it in the error colour.
struct OrvatInputDecoration
{
    QString hintText;
    QString labelText;
    OrvatInputKind kind = OrvatInputKind::Standard;

    int cornerRadius() const { return kind == OrvatInputKind::Search ? 24 : 12; }
};

inline OrvatInputDecoration orvatInputDecoration(const QString &hintText = QString(),
                                                 const QString &labelText = QString(),
                                                 OrvatInputKind kind = OrvatInputKind::Standard)
{
    return {hintText, labelText, kind};
}

} // namespace orvat
