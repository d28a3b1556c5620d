#include "orvat_gate_app.h"

#include "app/constants/orvat_colors.h"
#include "framework/routing/overlay_layer.h"

#include <QVBoxLayout>

namespace orvat {

OrvatGateApp::OrvatGateApp(QWidget *home, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("gate_app"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(p);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_overlay = new OverlayLayer(this);
    if (home)
        setHome(home);
}

void OrvatGateApp::setHome(QWidget *home)
{
    if (home == m_home)
        return;
    if (m_home) {
        // Deleted later: the old home may be the one whose button asked for this.
        m_home->hide();
        layout()->removeWidget(m_home);
        m_home->deleteLater();
    }
    m_home = home;
    if (home) {
        layout()->addWidget(home);
        // Shown with the gate app; shown now only when the gate app already is
        // (showing it earlier would polish it outside its provider scope).
        if (isVisible())
            home->show();
    }
}

} // namespace orvat
