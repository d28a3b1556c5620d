#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

class QPainter;

namespace orvat {

// The small line pictures of the activity pages, drawn as paths.
enum class ActivityIcon {
    calendar,  // beside the activity's dates
    viewEntry, // open one's own entry
    compose,   // take part
    person,    // a sample author
    play,      // a video
    like,
    comment,
    share,
};

void paintActivityIcon(QPainter &painter, ActivityIcon icon, const QRectF &box,
                       const QColor &color);
QIcon activityIcon(ActivityIcon icon, const QColor &color);

// One of the pictures as a widget of `side`; assistive technology reads it
// as a graphic named `name` (or not at all without a name).
class ActivityIconWidget : public QWidget
{
public:
    ActivityIconWidget(ActivityIcon icon, QColor color, int side, const QString &name = {},
                       QWidget *parent = nullptr);

    ActivityIcon icon() const { return m_icon; }
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ActivityIcon m_icon;
    QColor m_color;
    int m_side;
};

} // namespace orvat
