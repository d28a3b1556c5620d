#pragma once

#include <QPointer>
#include <QWidget>

namespace orvat {

class OverlayLayer;
class Router;

// The router on screen: the root navigator's pages with the overlay layer above
// them. The back action (Escape, Alt+Left, the mouse back button) first goes
// to an open modal entry, then to the router, so a click on the pages that no
// control takes brings the keyboard focus here (except on an area that keeps
// the focus, see keyboard_focus_area.h).
class RouterView : public QWidget
{
    Q_OBJECT
public:
    explicit RouterView(Router *router, QWidget *parent = nullptr);

    Router *router() const { return m_router; }
    OverlayLayer *overlay() const { return m_overlay; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void backAction();
    void takeClickFocus(QWidget *receiver, const QMouseEvent *press);

    QPointer<Router> m_router;
    OverlayLayer *m_overlay;
};

} // namespace orvat
