#pragma once

#include <QAbstractButton>

namespace orvat {

// A hand-painted button that keeps track of its keyboard focus ring: focus
// from the keyboard shows it, a click hides it (see focusRingAfter). Painting
// asks focusRingShown().
class FocusRingButton : public QAbstractButton
{
public:
    explicit FocusRingButton(QWidget *parent = nullptr);

protected:
    // The ring shows only while the button still has the focus.
    bool focusRingShown() const { return m_keyboardFocus && hasFocus(); }

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_keyboardFocus = false;
};

} // namespace orvat
