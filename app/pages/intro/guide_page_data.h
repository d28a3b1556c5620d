#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <array>

namespace orvat {

// A run of a guide title; highlighted runs are drawn in the brand green.
struct GuideTitleRun
{
    QString text;
    bool highlighted = false;
};

using GuideTitleLine = QList<GuideTitleRun>;

// One page of the intro guide, laid out on the 390 x 700 design canvas.
struct GuidePageData
{
    QString illustration;     // asset path
    QRectF illustrationFrame; // on the design canvas
    Qt::Alignment illustrationAlignment;
    QList<GuideTitleLine> title;
    qreal titleTop;
    QString subtitle;
};

inline constexpr qreal guideCanvasWidth = 390;
inline constexpr qreal guideCanvasHeight = 700;

const std::array<GuidePageData, 4> &guidePages();

// The title as read out: its runs in order, a space between lines.
QString titleText(const GuidePageData &page);

} // namespace orvat
