#pragma once

#include <QPointer>
#include <QWidget>

namespace orvat {

class OverlayLayer;

// The small application in which the start-up stages show their own screens
// before the real application exists: one home page on the page background,
// and an overlay layer for the pages, dialogs and toasts opened from it.
// Replacing the home swaps the page content and keeps the overlay.
class OrvatGateApp : public QWidget
{
    Q_OBJECT
public:
    explicit OrvatGateApp(QWidget *home = nullptr, QWidget *parent = nullptr);

    // Shows `home` (the gate app takes it); the previous home is deleted.
    void setHome(QWidget *home);
    QWidget *home() const { return m_home; }
    OverlayLayer *overlay() const { return m_overlay; }

private:
    QPointer<QWidget> m_home;
    OverlayLayer *m_overlay;
};

} // namespace orvat
