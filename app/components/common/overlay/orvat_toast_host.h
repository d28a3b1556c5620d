#pragma once

#include <QWidget>

namespace orvat {

class OverlayLayer;

// A see-through layer over a widget that outlives the pages (the app's root):
// the toasts of everything inside that widget are shown here, so a toast
// stays on screen when the page that showed it goes (a sign-out rebuilds
// the pages). It covers the whole widget, above its content and its dialogs,
// and lets every click through.
class OrvatToastHost : public QWidget
{
    Q_OBJECT
public:
    // The host is made a child of `over`.
    explicit OrvatToastHost(QWidget *over);

    OverlayLayer *layer() const { return m_layer; }

    // The outermost host over a widget around `widget`, or null.
    static OrvatToastHost *around(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OverlayLayer *m_layer;
};

} // namespace orvat
