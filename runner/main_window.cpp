#include "main_window.h"

#include "engine/engine_host.h"
#include "generated_plugin_registrant.h"
#include "screen_fit.h"

#include <QEvent>
#include <QScreen>
#include <QWindow>

namespace orvat {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Sorvane"));
    setObjectName(QStringLiteral("main_window"));
    setMinimumSize(kMinimumSize);
    placeInScreen({});
}

EngineHost *MainWindow::attachEngine()
{
    if (m_engine)
        return m_engine;
    m_engine = new EngineHost(this, this);
    setCentralWidget(m_engine->view());
    // Setting the content may resize the window to the view; the placement wins.
    placeInScreen(m_placedWith);
    registerGeneratedPlugins(*m_engine->pluginRegistry());
    return m_engine;
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_placementSettled && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The window manager has framed the window before it lets it be exposed.
    if (!m_placementSettled && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        m_placementSettled = true;
        windowHandle()->removeEventFilter(this);
        const QMargins margins = windowHandle()->frameMargins();
        if (margins != m_placedWith)
            placeInScreen(margins);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::placeInScreen(const QMargins &margins)
{
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QRect content = centredInScreen(kDesignSize, screen->availableGeometry(), margins);
    resize(content.size());
    // A window's position is its frame's corner: right whatever the frame is.
    move(content.topLeft() - QPoint(margins.left(), margins.top()));
    m_placedWith = margins;
}

} // namespace orvat
