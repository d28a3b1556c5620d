#pragma once

#include <QMargins>
#include <QRect>
#include <functional>

class QWidget;

namespace orvat {

// Where an overlay entry's content sits within the overlay area; asked again
// whenever the area (the window) or the content's size hint changes.
class OverlayPlacement
{
public:
    using Function = std::function<QRect(const QRect &area, const QWidget *content)>;

    OverlayPlacement(); // fill
    explicit OverlayPlacement(Function function);

    static OverlayPlacement fill(const QMargins &margins = {});
    // The content's preferred size, no larger than the area less `margins`, centred.
    static OverlayPlacement centered(const QMargins &margins = {});
    // Full width at the bottom edge, the preferred height up to `maxHeightFraction` of the area.
    static OverlayPlacement bottom(qreal maxHeightFraction = 1.0);

    QRect place(const QRect &area, const QWidget *content) const;

private:
    Function m_function;
};

} // namespace orvat
