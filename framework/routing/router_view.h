#pragma once

#include <QPointer>
#include <QWidget>

namespace orvat {

class OverlayLayer;
class Router;

// The router on screen: the root navigator's pages with the overlay layer above
// them. The back action (Escape, Alt+Left, the mouse back button) first goes
// to an open modal entry, then to the router.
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

    QPointer<Router> m_router;
    OverlayLayer *m_overlay;
};

} // namespace orvat
