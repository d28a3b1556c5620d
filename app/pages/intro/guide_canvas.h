#pragma once

#include "guide_page_data.h"

#include <QPixmap>
#include <QWidget>

namespace orvat {

class GuideButton;

// One page of the intro guide: the 390 x 700 design canvas scaled to fit the
// page, centred. From the top: the progress mark (pages 2 to 4) and "跳过",
// the title with its highlighted runs, the subtitle, the illustration in its
// frame, and the bottom action: "下一页" as an arrow, or "立即进入" on the
// last page.
class GuideCanvas : public QWidget
{
    Q_OBJECT
public:
    GuideCanvas(int index, QWidget *parent = nullptr);

    int index() const { return m_index; }
    bool isLast() const;
    qreal scale() const { return m_scale; }
    GuideButton *skipButton() const { return m_skip; }
    // "下一页" on pages 1 to 3, "立即进入" on the last.
    GuideButton *actionButton() const { return m_action; }
    QWidget *illustration() const { return m_illustration; }
    bool showsProgress() const { return m_index > 0; }
    int activeProgressSegment() const { return m_index - 1; }

    QSize sizeHint() const override;

signals:
    void skipRequested();
    void nextRequested();
    void enterRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class TextLayer;
    void paintText(QPainter &painter) const;
    QPointF toWidget(QPointF canvas) const;
    QRectF toWidget(const QRectF &canvas) const;

    int m_index;
    const GuidePageData &m_data;
    qreal m_scale = 1;
    QPointF m_origin;
    QWidget *m_illustration;
    TextLayer *m_text;
    GuideButton *m_skip;
    GuideButton *m_action;
};

} // namespace orvat
