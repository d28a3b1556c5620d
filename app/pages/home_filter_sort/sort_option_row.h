#pragma once

#include <QRadioButton>

namespace orvat {

// One row of the sort card: white, at least 44 high, the label filling the
// row and a compact radio at the end, the whole row one radio button for
// the mouse, the keyboard and assistive technology.
class SortOptionRow : public QRadioButton
{
    Q_OBJECT
public:
    explicit SortOptionRow(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_keyboardFocus = false;
};

} // namespace orvat
