#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace orvat {

class OverlayLayer;
class Router;

// The router on screen: the root navigator's pages with the overlay layer above
// them. On a window wider than the content column (when one is set) the pages
// and what the overlay places take a centred column of that width, the sides
// painted in the backdrop colour. The back action (Escape, Alt+Left, the
// mouse back button) first goes to an open modal entry, then to the router, so
// a click on the pages that no control takes brings the keyboard focus here
// (except on an area that keeps the focus, see keyboard_focus_area.h).
class RouterView : public QWidget
{
    Q_OBJECT
public:
    explicit RouterView(Router *router, QWidget *parent = nullptr);

    Router *router() const { return m_router; }
    OverlayLayer *overlay() const { return m_overlay; }

    // `maxWidth` 0 (the default) lets the pages fill the view. `edge` draws a
    // line along the column's sides; none when transparent.
    void setContentColumn(int maxWidth, const QColor &backdrop, const QColor &edge);
    // The pages' column in the view's coordinates.
    QRect contentColumn() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class ColumnLayout;
    void backAction();
    void takeClickFocus(QWidget *receiver, const QMouseEvent *press);

    QPointer<Router> m_router;
    OverlayLayer *m_overlay;
    ColumnLayout *m_layout;
    QColor m_backdrop;
    QColor m_edge;
};

} // namespace orvat
