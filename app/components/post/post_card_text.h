#pragma once

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_text_styles.h"

#include <QLabel>

namespace orvat {

// Plain text in one style over at most `maxLines` lines, the last shown line
// cut with "…". A label so assistive technology reads the whole text; it
// takes no mouse events, so a tap falls through to the card.
class PostCardText : public OrvatLabel
{
public:
    PostCardText(const OrvatTextStyle &style, int maxLines, QWidget *parent = nullptr);

    // How many lines the text takes at `width` (at most maxLines).
    int lineCount(int width) const;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    struct Line
    {
        qsizetype start;
        qsizetype length;
        bool cut;
    };
    QList<Line> lines(int width) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    qreal m_lineHeight;
    int m_maxLines;
};

} // namespace orvat
