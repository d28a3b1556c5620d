#pragma once

#include <QStringList>
#include <QWidget>

namespace orvat {

// One painted column of a wheel picker (a year, a province): the chosen entry
// in a band across the middle, its neighbours fading above and below. Drag,
// the mouse wheel, a click on a neighbour, Up/Down, PageUp/PageDown and
// Home/End turn it; a drag settles on the nearest entry. Assistive technology
// sees a list, named by the widget's accessible name, with the chosen entry
// selected; pressing an entry chooses it, as a click does.
class ProfileWheel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int itemHeight = 40;
    static constexpr int visibleRows = 5;

    explicit ProfileWheel(QWidget *parent = nullptr);

    // Shows `items` with `current` chosen (clamped); reports no change.
    void setItems(const QStringList &items, int current = 0);
    const QStringList &items() const { return m_items; }
    int currentIndex() const { return m_current; }
    QString currentText() const;
    // Chooses `index` (clamped) and reports it when it moved.
    void setCurrentIndex(int index);

    // Where entry `index` is drawn now, in the widget's coordinates.
    QRect itemRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    qreal restingOffset() const { return qreal(m_current) * itemHeight; }
    qreal maxOffset() const;
    void announceCurrent();

    QStringList m_items;
    int m_current = 0;
    qreal m_offset = 0;
    bool m_pressed = false;
    bool m_dragged = false;
    qreal m_pressY = 0;
    qreal m_pressOffset = 0;
    int m_wheelRemainder = 0;
    bool m_focusRing = false;
};

} // namespace orvat
