#pragma once

#include <QAbstractButton>

namespace orvat {

// A text button for the actions of an app bar: brand green, 14 px semibold, at
// least 48 by 44, with 8 px of space after it. Disabled, it turns grey; connect
// to clicked() for the action.
class OrvatAppBarTextAction : public QAbstractButton
{
    Q_OBJECT
public:
    explicit OrvatAppBarTextAction(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void changeEvent(QEvent *event) override;

private:
    QRect buttonRect() const;

    bool m_keyboardFocus = false;
};

} // namespace orvat
