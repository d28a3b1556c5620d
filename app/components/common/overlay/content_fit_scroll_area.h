#pragma once

#include <QScrollArea>

namespace orvat {

// A scroll area as tall as its content would like, so a sheet holding it asks
// for all of the content and scrolls only when the window limits it.
class ContentFitScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
    }
    QSize minimumSizeHint() const override { return {0, 0}; }
};

} // namespace orvat
