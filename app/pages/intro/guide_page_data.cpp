/*
 * Holds the fixed content of the guide's four pages and joins a title into one string for reading
 * aloud. Titles are lists of lines, each a list of runs, so that a part of a line can be
 * highlighted. The array's order is the page order.
 */
#include "guide_page_data.h"

#include <QStringList>

namespace orvat {

namespace {

// Takes the right and bottom edges, not a width and height: frame(58, 214, 301, 520) is 243 wide
// and 306 high.
QRectF frame(qreal left, qreal top, qreal right, qreal bottom)
{
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

GuideTitleRun plain(const char *text)
{
    return {QString::fromUtf8(text), false};
}

GuideTitleRun marked(const char *text)
{
    return {QString::fromUtf8(text), true};
}

} // namespace

// The table is built on the first call and shared afterwards, so callers may keep references to
// its entries.
const std::array<GuidePageData, 4> &guidePages()
{
    static const std::array<GuidePageData, 4> pages{{
        {QStringLiteral("assets/images/optimized/guide/guide_illustration_1.webp"),
         frame(58, 214, 301, 520),
         Qt::AlignCenter,
         {{plain("欢迎闯入")}, {marked("Sorv"), plain("的小世界")}},
         58,
         QStringLiteral("尽情表达，发现属于你的同好与热爱")},
        {QStringLiteral("assets/images/optimized/guide/guide_illustration_2.webp"),
         frame(0, 0, 390, 555),
         Qt::AlignTop | Qt::AlignHCenter,
         {{marked("超多"), plain("博主大佬")}, {plain("集结就位")}},
         58,
         QStringLiteral("蹲喜欢的 UP 主，看新鲜一手内容")},
        {QStringLiteral("assets/images/optimized/guide/guide_illustration_3.webp"),
         frame(0, 160, 390, 600),
         Qt::AlignCenter,
         {{marked("随手"), plain("发帖")}, {plain("记录鲜活瞬间")}},
         33,
         QStringLiteral("晒生活聊观点，每一种声音都被看见")},
        {QStringLiteral("assets/images/optimized/guide/guide_illustration_4.webp"),
         frame(0, 150, 390, 590),
         Qt::AlignCenter,
         {{marked("同好相聚")}, {plain("多人畅谈空间")}},
         33,
         QStringLiteral("和同好聊兴趣，与朋友分享日常")},
    }};
    return pages;
}

// Runs join without a space and lines with one, so the first page reads "欢迎闯入 Sorv的小世界".
QString titleText(const GuidePageData &page)
{
    QStringList lines;
    for (const GuideTitleLine &line : page.title) {
        QString text;
        for (const GuideTitleRun &run : line)
            text += run.text;
        lines << text;
    }
    return lines.join(QLatin1Char(' '));
}

} // namespace orvat
