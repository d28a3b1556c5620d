#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace orvat {

// The hover and keyboard focus ring of a hand-painted clickable widget. It
// watches the widget's enter, leave and focus events and repaints it when
// either changes, so the widget only asks while painting.
class HoverFocusRing : public QObject
{
public:
    // Owned by `widget`.
    explicit HoverFocusRing(QWidget *widget);

    bool hovered() const { return m_hovered; }
    // The ring shows only while the widget still has the focus.
    bool ringShown() const;
    void clearHover() { m_hovered = false; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_widget;
    bool m_hovered = false;
    bool m_ring = false;
};

// Enter, Return or Space without modifiers (the keypad aside) and not held
// down: what clicks a focused clickable widget.
bool isActivationKey(const QKeyEvent &event);

} // namespace orvat
